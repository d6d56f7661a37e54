/*
 * The settings are built from the system locale once, on first use, and every conversion reads
 * them at call time.
 */
#include "platform/rtl/FormatSettings.h"

#include <QLocale>

namespace platform::rtl {
namespace {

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
    // A locale with an empty decimal point falls back to '.'.
    s.DecimalSeparator = system.decimalPoint().isEmpty() ? QChar(u'.') : system.decimalPoint()[0];
    // Qt's M becomes the library's m here; QtDateFormat turns it back when a date is written.
    s.ShortDateFormat = system.dateFormat(QLocale::ShortFormat).replace(u'M', u'm');
    return s;
  }();
  return settings;
}

QString FloatToStr(double value) {
  // QString::number always writes '.', which is then swapped for the setting.
  QString text = QString::number(value, 'g', 15);
  text.replace(u'.', FormatSettings().DecimalSeparator);
  return text;
}

QString DateToStr(const QDate& date) {
  return date.toString(QtDateFormat(FormatSettings().ShortDateFormat));
}

}  // namespace platform::rtl
