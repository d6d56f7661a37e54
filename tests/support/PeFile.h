// Makes small Windows program files (PE) for tests: with a version resource carrying a given
// file version, or without one.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace test_support {

/// A PE file whose version resource says major.minor.release.build; `tail` zero bytes are
/// appended, to make large files.
QByteArray MakePeWithVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build,
                             qsizetype tail = 0);

/// A PE file with an empty resource section: no version.
QByteArray MakePeWithoutVersion();

}  // namespace test_support
