// The process-wide formatting settings of the run-time library (decimal separator, short date
// format) and the conversions to text that follow them. Reading numbers is in Numbers.h.
#pragma once

#include <QDate>
#include <QString>

namespace platform::rtl {

/// Formats as the run-time library writes them. ShortDateFormat uses its codes: d, m and y
/// for day, month and year ("dd/mm/yyyy"). Not thread-safe: set at start, on the
/// user-interface thread.
struct TFormatSettings {
  QChar DecimalSeparator;
  QString ShortDateFormat;
};

/// The process's settings; at start the decimal separator is the system locale's and the
/// short date format is the system locale's short date form.
TFormatSettings& FormatSettings();

/// The shortest text (at most 15 significant digits) for the value, written with
/// FormatSettings().DecimalSeparator.
QString FloatToStr(double value);

/// The date written with FormatSettings().ShortDateFormat.
QString DateToStr(const QDate& date);

}  // namespace platform::rtl
