/*
 * Converts between a 64-bit archive position and the bar's 32-bit parts. ProgressStart keeps the
 * full total as text in the hint, and PartsForPosition reads it back to scale each position.
 */
#include "updater/ArchiveProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"

namespace updater {
namespace {

int ToInt(long double value) {
  // Clamping first keeps an out-of-range value from overflowing the conversion to int.
  return int(std::clamp<long double>(value, INT_MIN, INT_MAX));
}

// Rounds to the nearest integer, halves to the even neighbour, whatever the FPU is set to.
long double RoundHalfEven(long double value) {
  long double whole = std::floor(value);
  const long double rest = value - whole;
  // Examples: 2.5 stays 2 because 2 is even, 3.5 becomes 4, and 2.6 becomes 3.
  if (rest > 0.5L || (rest == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  return whole;
}

}  // namespace

BarStart ProgressStart(int64_t max_progress) {
  return BarStart{int(std::min(max_progress, kMaxBarParts)),
                  platform::rtl::FloatToStr(double(max_progress))};
}

int PartsForPosition(int total_parts, const QString& hint, int64_t position) {
  const long double total = platform::rtl::StrToFloat(hint);
  // The hint equals the bar's total only when the full total fitted, so positions map one to one.
  if (static_cast<long double>(total_parts) == total) return ToInt(position);
  if (static_cast<long double>(position) == total) return total_parts;
  // Example: a total of 3,000,000,000, a bar of 2,147,483,647 parts and position 1,500,000,000
  // give 1,073,741,823.5, which rounds to the even 1,073,741,824.
  const long double scaled =
      static_cast<long double>(total_parts) * static_cast<long double>(position) / total;
  return ToInt(RoundHalfEven(scaled));
}

bool ShowsFileName(const QString& filename) {
  // Every character at or below a space counts as blank, so " \t" alone shows nothing.
  return std::any_of(filename.begin(), filename.end(), [](QChar c) { return c > u' '; });
}

}  // namespace updater
