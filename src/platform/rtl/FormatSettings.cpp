#include "platform/rtl/FormatSettings.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/rtl/Exception.h"

namespace platform::rtl {
namespace {

[[noreturn]] void NotAFloat(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Qt's date codes for the library's: "m" means the month in a date format.
QString QtDateFormat(const QString& format) {
  QString qt = format;
  qt.replace(u'm', u'M');
  return qt;
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings = [] {
    const QLocale system = QLocale::system();
    TFormatSettings s;
    s.DecimalSeparator = system.decimalPoint().isEmpty() ? QChar(u'.') : system.decimalPoint()[0];
    s.ShortDateFormat = system.dateFormat(QLocale::ShortFormat).replace(u'M', u'm');
    return s;
  }();
  return settings;
}

double StrToFloat(const QString& text) {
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
  for (; i < t.size() && IsDigit(t[i]); ++i, ++digits) c += char(t[i].unicode());
  if (i < t.size() && t[i] == separator) {
    c += '.';
    for (++i; i < t.size() && IsDigit(t[i]); ++i, ++digits) c += char(t[i].unicode());
  }
  if (digits == 0) NotAFloat(text);
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    c += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) c += char(t[i++].unicode());
    int exponent_digits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++exponent_digits) c += char(t[i].unicode());
    if (exponent_digits == 0) NotAFloat(text);
  }
  if (i != t.size()) NotAFloat(text);
  double value = 0;
  const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), value);
  if (error != std::errc() || end != c.data() + c.size() || !std::isfinite(value)) NotAFloat(text);
  return value;
}

QString FloatToStr(double value) {
  QString text = QString::number(value, 'g', 15);
  text.replace(u'.', FormatSettings().DecimalSeparator);
  return text;
}

QString DateToStr(const QDate& date) {
  return date.toString(QtDateFormat(FormatSettings().ShortDateFormat));
}

}  // namespace platform::rtl
