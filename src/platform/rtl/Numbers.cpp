/*
 * Integers are parsed by hand into a 64-bit value, then range-checked for the caller's type.
 * Floats are checked by a scan that rewrites the text in C form for std::from_chars. Every failure
 * raises EConvertError quoting the original text.
 */
#include "platform/rtl/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace platform::rtl {
namespace {

[[noreturn]] void NotAnInteger(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int64_t ParseInteger(const QString& text, int64_t min, int64_t max) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  // The sign comes after any leading blanks, and '+' reads as positive. Blanks and a sign alone
  // fail below, and so does a trailing blank, in the digit scan.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) NotAnInteger(text);
  // Accumulate as a negative number so the most negative value fits.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') NotAnInteger(text);
    const int digit = c - u'0';
    // Overflow is checked before each step. Example: with value -922337203685477580, digit 8
    // passes since (min + 8) / 10 equals it, giving min; digit 9 fails since (min + 9) / 10
    // truncates to -922337203685477579.
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) NotAnInteger(text);
    value = value * 10 - digit;
  }
  if (!negative) {
    // The magnitude of min has no positive counterpart, so "9223372036854775808" fails here.
    if (value == std::numeric_limits<int64_t>::min()) NotAnInteger(text);
    value = -value;
  }
  if (value < min || value > max) NotAnInteger(text);
  return value;
}

}  // namespace

int StrToInt(const QString& text) {
  return static_cast<int>(
      ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int64_t StrToInt64(const QString& text) {
  return ParseInteger(text, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max());
}

double StrToFloat(const QString& text) {
  auto not_a_float = [&text] {
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  };
  auto is_digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  const QChar separator = FormatSettings().DecimalSeparator;
  const QString t = text.trimmed();
  // Normalise to the C form and let from_chars read it; the scan decides what is valid.
  std::string c;
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    if (t[i] == u'-') c += '-';
    ++i;
  }
  int digits = 0;
  for (; i < t.size() && is_digit(t[i]); ++i, ++digits) c += char(t[i].unicode());
  // Only the configured separator counts. With ',' the text "-1,5e3" becomes "-1.5e3" and reads as
  // -1500; a '+' sign is dropped.
  if (i < t.size() && t[i] == separator) {
    c += '.';
    for (++i; i < t.size() && is_digit(t[i]); ++i, ++digits) c += char(t[i].unicode());
  }
  // Digits on either side of the separator count, so ",5" is valid, while "," and "e3" are not.
  if (digits == 0) not_a_float();
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    c += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) c += char(t[i++].unicode());
    int exponent_digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i, ++exponent_digits) c += char(t[i].unicode());
    if (exponent_digits == 0) not_a_float();
  }
  if (i != t.size()) not_a_float();
  double value = 0;
  const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), value);
  // from_chars reports a value beyond double's range as an error, as for "1e999".
  if (error != std::errc() || end != c.data() + c.size() || !std::isfinite(value)) not_a_float();
  return value;
}

}  // namespace platform::rtl
