// 1-based text positions over UTF-16 code units, as the message rules count them: a search
// answers 0 when the text is absent, and cutting never reads past the end of the text.
#pragma once

#include <QString>

namespace errors::text {

/// Position (1-based) of the first occurrence of `sub` in `s` at or after position `from`
/// (a position below 1 counts as 1); 0 when absent or when `sub` is empty.
qsizetype Pos(const QString& sub, const QString& s, qsizetype from = 1);

/// The `count` characters of `s` from position `index` (a position below 1 counts as 1), cut
/// at the end of `s`; empty when `count` is not positive or `index` lies beyond the end.
QString Copy(const QString& s, qsizetype index, qsizetype count);

/// `s` from position `index` (below 1 counts as 1) to its end.
QString CopyToEnd(const QString& s, qsizetype index);

/// Upper and lower case, one code unit for one: positions found in the converted text are
/// positions in the original. Surrogate halves are left as they are.
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);

}  // namespace errors::text
