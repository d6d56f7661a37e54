#include "platform/rtl/Numbers.h"

#include <QLocale>
#include <cmath>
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

double StrToFloat(const QString& text) {
  const QChar decimal = QLocale::system().decimalPoint().front();
  QString plain;
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) plain += text[i++];
  bool digits = false, separator = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isDigit() && c.unicode() < 0x80) {
      plain += c;
      digits = true;
    } else if (c == decimal && !separator) {
      plain += u'.';
      separator = true;
    } else {
      break;
    }
  }
  if (digits && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    plain += u'e';
    ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) plain += text[i++];
    const qsizetype start = i;
    while (i < text.size() && text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
      plain += text[i++];
    if (i == start) digits = false;
  }
  bool ok = false;
  const double value = digits && i == text.size() ? QLocale::c().toDouble(plain, &ok) : 0.0;
  if (!ok || !std::isfinite(value))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return value;
}

}  // namespace platform::rtl
