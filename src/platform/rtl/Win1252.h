// Windows-1252, the code page of the suite's settings files and database texts.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::rtl {

/// Decodes Windows-1252 bytes; the five undefined bytes map to the C1 controls of the same value.
QString FromWin1252(const QByteArray& bytes);
/// Encodes to Windows-1252; characters the code page lacks become '?'.
QByteArray ToWin1252(const QString& text);

/// Decodes a text file's bytes: a UTF-8 or UTF-16 byte-order mark chooses that encoding
/// (the mark is dropped), otherwise the bytes are Windows-1252.
QString DecodeTextFile(const QByteArray& bytes);

}  // namespace platform::rtl
