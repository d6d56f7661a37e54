/*
 * Wraps QString's 0-based search and slicing in 1-based positions, clamping every index so that a
 * text of an unexpected shape yields 0 or an empty string rather than a failure.
 */
#include "errors/TextPositions.h"

#include <algorithm>

namespace errors::text {

qsizetype Pos(const QString& sub, const QString& s, qsizetype from) {
  if (sub.isEmpty()) return 0;
  if (from < 1) from = 1;
  if (from > s.size()) return 0;
  // indexOf answers −1 when the text is absent, so adding 1 gives the 0 of "not found".
  return s.indexOf(sub, from - 1, Qt::CaseSensitive) + 1;
}

QString Copy(const QString& s, qsizetype index, qsizetype count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return QString();
  return s.mid(index - 1, std::min(count, s.size() - index + 1));
}

QString CopyToEnd(const QString& s, qsizetype index) {
  if (index < 1) index = 1;
  if (index > s.size()) return QString();
  return s.mid(index - 1);
}

namespace {
template <class Map>
QString MapUnits(const QString& s, Map map) {
  QString out = s;
  // Surrogate halves are kept, so the length and every position stay the same.
  for (QChar& c : out)
    if (!c.isSurrogate()) c = map(c);
  return out;
}
}  // namespace

QString UpperCase(const QString& s) {
  return MapUnits(s, [](QChar c) { return c.toUpper(); });
}

QString LowerCase(const QString& s) {
  return MapUnits(s, [](QChar c) { return c.toLower(); });
}

}  // namespace errors::text
