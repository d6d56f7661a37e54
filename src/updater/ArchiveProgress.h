// The arithmetic behind the unpacking progress bar. The bar counts in 32-bit parts, while an
// archive's total is 64-bit: the bar gets the total capped at the largest 32-bit value and the
// full total is kept as text in the bar's hint, from which each step scales its position.
#pragma once

#include <QString>
#include <cstdint>

namespace updater {

/// The largest total the bar can hold.
inline constexpr int64_t kMaxBarParts = 2147483647;

/// What the bar shows when an archive starts: its total and the hint text.
struct BarStart {
  int total_parts = 0;
  QString hint;
};

/// For the archive's full total: the bar's total (capped at kMaxBarParts) and the full total
/// as the hint holds it, in the general number form of the process's number format (the plain
/// integer below 10^15, then 15 significant digits with an exponent).
BarStart ProgressStart(int64_t max_progress);

/// PartsComplete for a step at `position` of the archive, from the bar's total and its hint:
/// the position itself when the full total fits the bar; a full bar when the position is the
/// full total; otherwise the position scaled to the bar, rounded to the nearest integer with
/// halves to even. Raises EConvertError when the hint is not a number.
int PartsForPosition(int total_parts, const QString& hint, int64_t position);

/// Whether a step's file name is shown: something is left once blanks and control characters
/// are trimmed from both ends.
bool ShowsFileName(const QString& filename);

}  // namespace updater
