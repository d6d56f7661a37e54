// The INI-file reader, with the semantics of a Windows profile file: sections and keys are
// found without regard to letter case, values are trimmed (and lose one pair of enclosing
// quotes), the first of duplicate sections or keys wins, and a missing file, section or key
// gives the caller's default. The file is read once, when the object is made.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace platform::os {

/// Settings files are small; anything past this is not a settings file and reads as empty.
inline constexpr int64_t kMaxIniBytes = 16 * 1024 * 1024;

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
