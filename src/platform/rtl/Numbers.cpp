#include "platform/rtl/Numbers.h"

#include <limits>

#include "platform/rtl/Exception.h"

namespace platform::rtl {
namespace {

[[noreturn]] void NotAnInteger(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int64_t ParseInteger(const QString& text, int64_t min, int64_t max) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) NotAnInteger(text);
  // Accumulate as a negative number so the most negative value fits.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') NotAnInteger(text);
    const int digit = c - u'0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) NotAnInteger(text);
    value = value * 10 - digit;
  }
  if (!negative) {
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

}  // namespace platform::rtl
