// The connection's parameter list: "Name=Value" lines, kept in order, names matched without
// regard to letter case, as the suite's code reads and writes them.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::db {

class TFDConnectionDefParams {
 public:
  void Clear() { lines_.clear(); }
  /// Appends a line as given ("Name=Value").
  void Add(const QString& line) { lines_.append(line); }
  int Count() const { return int(lines_.size()); }
  const QString& Strings(int index) const { return lines_.at(index); }
  /// The name of line `index`: the text before its first "=", or the whole line.
  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  /// The index of the first line with that name (letter case ignored), or -1.
  int IndexOfName(const QString& name) const;
  /// The value of the first line with that name; empty when there is none.
  QString Values(const QString& name) const;
  /// Replaces the first line with that name by "name=value" (the caller's spelling of the name
  /// then stands), or appends it when there is none.
  void SetValue(const QString& name, const QString& value);
  /// Every line followed by a line break ("\r\n").
  QString Text() const;

 private:
  QStringList lines_;
};

}  // namespace platform::db
