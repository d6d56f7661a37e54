/*
 * Moves inward from both ends past code units at or below U+0020 and returns what lies between.
 */
#include "platform/rtl/Trim.h"

namespace platform::rtl {

QString Trim(const QString& s) {
  qsizetype first = 0, last = s.size();
  while (first < last && s.at(first).unicode() <= 0x20) ++first;
  while (last > first && s.at(last - 1).unicode() <= 0x20) --last;
  return s.mid(first, last - first);
}

}  // namespace platform::rtl
