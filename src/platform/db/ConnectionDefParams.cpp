/*
 * Keeps the parameters as "Name=Value" lines, splitting each at its first "=". Every lookup goes
 * through IndexOfName, which returns the first line whose name matches without regard to letter
 * case, so a later line of the same name is never read or replaced.
 */
#include "platform/db/ConnectionDefParams.h"

namespace platform::db {

QString TFDConnectionDefParams::Names(int index) const {
  const QString& line = lines_.at(index);
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? line : line.left(eq);
}

QString TFDConnectionDefParams::ValueFromIndex(int index) const {
  const QString& line = lines_.at(index);
  const qsizetype eq = line.indexOf(u'=');
  // A line without "=" has an empty value: "Pooled" gives the name "Pooled" and the value "".
  return eq < 0 ? QString() : line.mid(eq + 1);
}

int TFDConnectionDefParams::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (Names(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TFDConnectionDefParams::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

void TFDConnectionDefParams::SetValue(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  // A new name goes at the end, while a replaced line keeps its place in the list.
  if (i < 0)
    lines_.append(name + u'=' + value);
  else
    lines_[i] = name + u'=' + value;
}

QString TFDConnectionDefParams::Text() const {
  QString text;
  for (const QString& line : lines_) text += line + QStringLiteral("\r\n");
  return text;
}

}  // namespace platform::db
