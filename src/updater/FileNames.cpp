/*
 * Checks names from outside against the executable folder. A name must be one plain path component
 * and must not match the running program's file name or the ".kova-" bookkeeping prefix, letter
 * case ignored.
 */
#include "updater/FileNames.h"

#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"

namespace updater {

const QString kNomeForaDaPasta = QStringLiteral("o nome sai da pasta dos executáveis");

bool IsPlainFileName(const QString& name) {
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
         !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

bool IsReservedName(const QString& name) {
  const QString program = platform::os::ExecutablePath();
  // With no delimiter, lastIndexOf gives -1, so the +1 takes the whole path as the name.
  const QString own = program.mid(program.lastIndexOf(platform::os::kPathDelim) + 1);
  return name.startsWith(QStringLiteral(".kova-"), Qt::CaseInsensitive) ||
         name.compare(own, Qt::CaseInsensitive) == 0;
}

bool IsNameForTheFolder(const QString& name) {
  return IsPlainFileName(name) && !IsReservedName(name);
}

bool IsReservedPath(const QString& path) {
  const qsizetype cut = path.lastIndexOf(platform::os::kPathDelim) + 1;
  // The text up to and including the last delimiter must equal the executable folder exactly; the
  // rest is checked as a name.
  return path.left(cut) == environment::ExecutableFolder() && IsReservedName(path.mid(cut));
}

}  // namespace updater
