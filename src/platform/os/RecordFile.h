// Appending to a record file that several processes write at once (the updaters of a terminal
// server's users): each line goes in whole, under the file's own lock, and a file that would
// grow past its limit is first renamed aside, one generation kept.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform::os {

/// Appends `line` (one whole line, its newline included) to the file at `path`, made when
/// missing. When the file already holds something and the line would take it past
/// `limit_bytes`, the file is first renamed to `path` + ".1", replacing the older generation.
/// A write that fails half-way (a full disk) is taken back, so the file only ever holds whole
/// lines. False when the line could not be written; never raises.
bool AppendRecordLine(const QString& path, const QByteArray& line, int64_t limit_bytes);

}  // namespace platform::os
