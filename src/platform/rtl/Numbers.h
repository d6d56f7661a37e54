// Text-to-number conversion as the run-time library does it: a text that is not a number
// raises EConvertError with the library's own English message.
#pragma once

#include <QString>
#include <cstdint>

namespace platform::rtl {

/// Reads a decimal integer: optional blanks before, an optional sign, then digits only.
/// Anything else, an empty text or a value beyond 32 bits raises
/// EConvertError("'<text>' is not a valid integer value").
int StrToInt(const QString& text);

/// As StrToInt for 64-bit values.
int64_t StrToInt64(const QString& text);

/// Reads a decimal number written with FormatSettings().DecimalSeparator: blanks around it,
/// an optional sign, digits with at most one separator, an optional exponent (E or e, an
/// optional sign, digits). Anything else raises
/// EConvertError("'<text>' is not a valid floating point value").
double StrToFloat(const QString& text);

/// IntToStr: decimal, no leading zeros.
inline QString IntToStr(int64_t value) {
  return QString::number(value);
}

}  // namespace platform::rtl
