#include "updater/ArchiveProgress.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"

namespace updater {
namespace {

int ToInt(long double value) {
  return int(std::clamp<long double>(value, INT_MIN, INT_MAX));
}

// Rounds to the nearest integer, halves to the even neighbour, whatever the FPU is set to.
long double RoundHalfEven(long double value) {
  long double whole = std::floor(value);
  const long double rest = value - whole;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  return whole;
}

}  // namespace

QString TotalText(int64_t total) {
  constexpr int64_t kPlainLimit = 1000000000000000;  // 10^15
  if (total > -kPlainLimit && total < kPlainLimit) return QString::number(total);
  // "1.23456789012346e+18" -> "1.23456789012346E18", in the workstation's decimal separator.
  QString text = QString::number(double(total), 'g', 15);
  const qsizetype e = text.indexOf(u'e');
  QString mantissa = text.left(e), exponent = text.mid(e + 1);
  const bool negative = exponent.startsWith(u'-');
  exponent.remove(0, 1);
  while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
  mantissa.replace(u'.', QLocale::system().decimalPoint().front());
  return mantissa + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

BarStart ProgressStart(int64_t max_progress) {
  return BarStart{int(std::min(max_progress, kMaxBarParts)), TotalText(max_progress)};
}

int PartsForPosition(int total_parts, const QString& hint, int64_t position) {
  const long double total = platform::rtl::StrToFloat(hint);
  if (static_cast<long double>(total_parts) == total) return ToInt(position);
  if (static_cast<long double>(position) == total) return total_parts;
  const long double scaled =
      static_cast<long double>(total_parts) * static_cast<long double>(position) / total;
  return ToInt(RoundHalfEven(scaled));
}

bool ShowsFileName(const QString& filename) {
  return std::any_of(filename.begin(), filename.end(), [](QChar c) { return c > u' '; });
}

}  // namespace updater
