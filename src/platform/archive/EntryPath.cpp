#include "platform/archive/EntryPath.h"

#include <limits.h>
#include <sys/stat.h>

#include <QFile>

#include "platform/os/Files.h"

namespace platform::archive {

std::optional<QStringList> SplitEntryName(const QString& name) {
  QString text = name;
  text.replace(u'\\', u'/');
  if (text.startsWith(u'/')) return std::nullopt;
  // A drive letter, with or without a separator after it, leaves the destination on Windows.
  if (text.size() >= 2 && text[1] == u':' && text[0].isLetter()) return std::nullopt;
  QStringList steps;
  for (const QString& step : text.split(u'/')) {
    if (step.isEmpty() || step == u".") continue;
    if (step == u"..") return std::nullopt;
    // Line feeds, escapes and bells have no place in a file name shown to people.
    for (const QChar c : step)
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;
    // Nor a step longer than a folder can hold.
    if (QFile::encodeName(step).size() > NAME_MAX) return std::nullopt;
    steps.append(step);
  }
  return steps;
}

QString NormalEntryName(const QString& name) {
  const std::optional<QStringList> steps = SplitEntryName(name);
  return steps ? steps->join(u'/') : QString();
}

std::optional<Placement> PlaceEntry(const QString& base, const QStringList& steps,
                                    bool folder_entry) {
  if (steps.isEmpty()) return std::nullopt;
  // A path longer than the system takes is refused before any folder is looked at or made.
  if (QFile::encodeName(base + os::kPathDelim + steps.join(os::kPathDelim)).size() >= PATH_MAX)
    return std::nullopt;
  // Each step is looked up once, in the folder the steps before it reached.
  os::FolderWalk walk(base);
  QString folder = walk.path();
  for (qsizetype i = 0; i < steps.size(); ++i) {
    QString path;
    struct stat st;
    const bool last = i == steps.size() - 1;
    if (!walk.Step(steps[i], &path, &st)) {
      // Missing from here on: what the caller creates below cannot be a link.
      QString rest = path;
      for (qsizetype j = i + 1; j < steps.size(); ++j) rest += os::kPathDelim + steps[j];
      const qsizetype cut = rest.lastIndexOf(os::kPathDelim);
      return Placement{rest.left(cut), rest};
    }
    if (last && !folder_entry) return Placement{folder, path};
    if (!S_ISDIR(st.st_mode)) return std::nullopt;  // a link, or a file where a folder must be
    if (last) return Placement{folder, path};
    folder = path;
  }
  return std::nullopt;
}

}  // namespace platform::archive
