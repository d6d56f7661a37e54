/*
 * Reads the whole file once in the constructor into an ordered list of section, key and value
 * entries plus a list of section names. Lookups scan these in order with case-insensitive
 * comparison, so the first match wins.
 */
#include "platform/os/IniFile.h"

#include <fcntl.h>

#include <QByteArray>

#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "platform/rtl/Win1252.h"

namespace platform::os {
namespace {

// What cannot be read as a settings file (missing, too big, a FIFO or a device) reads as an
// empty one.
QByteArray ReadWholeFile(const QString& file_name) {
  QByteArray bytes;
  ReadSmallFile(file_name, kMaxIniBytes, &bytes);
  return bytes;
}

QString Unquote(const QString& value) {
  // Only one matching pair is stripped: "'a'" gives a, while "'a\"" and a lone quote stay as they
  // are.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

}  // namespace

TIniFile::TIniFile(const QString& file_name) : file_name_(file_name) {
  const QString text = rtl::DecodeTextFile(ReadWholeFile(file_name));
  QString section;
  bool in_section = false;
  for (QStringView line : QStringView(text).split(u'\n')) {
    line = line.trimmed();
    // Only whole lines starting with ';' are comments; a ';' later in a line is kept in the value.
    if (line.isEmpty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      const qsizetype close = line.indexOf(u']');
      // A header without ']' takes the rest of the line: "[Main" gives Main, and "[ A ]x" gives A.
      section = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
      in_section = true;
      // A repeated header continues under the same name; its entries follow the earlier ones, so
      // ReadString still finds the earlier value first.
      if (!SectionExists(section)) sections_.append(section);
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Lines before any header, lines without '=', and lines with '=' first (an empty key) are
    // skipped.
    if (!in_section || eq <= 0) continue;
    entries_.push_back({section, line.left(eq).trimmed().toString(),
                        Unquote(line.mid(eq + 1).trimmed().toString())});
  }
}

bool TIniFile::SectionExists(const QString& section) const {
  for (const QString& s : sections_)
    if (s.compare(section, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& default_value) const {
  for (const Entry& e : entries_)
    if (e.section.compare(section, Qt::CaseInsensitive) == 0 &&
        e.key.compare(key, Qt::CaseInsensitive) == 0)
      return e.value;
  return default_value;
}

}  // namespace platform::os
