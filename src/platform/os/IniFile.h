// The INI-file reader, with the semantics of a Windows profile file: sections and keys are
// found without regard to letter case, values are trimmed (and lose one pair of enclosing
// quotes), the first of duplicate sections or keys wins, and a missing file, section or key
// gives the caller's default. The file is read once, when the object is made.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::os {

class TIniFile {
 public:
  /// Reads the file (its name resolved ignoring case). An unreadable file reads as empty.
  explicit TIniFile(const QString& file_name);

  QString ReadString(const QString& section, const QString& key,
                     const QString& default_value) const;
  bool SectionExists(const QString& section) const;
  const QString& FileName() const { return file_name_; }

 private:
  struct Entry {
    QString section;
    QString key;
    QString value;
  };
  QString file_name_;
  std::vector<Entry> entries_;
  QStringList sections_;
};

}  // namespace platform::os
