#include "updater/ModuleList.h"

#include <cerrno>

#include "platform/os/Files.h"
#include "platform/rtl/Trim.h"
#include "platform/rtl/Win1252.h"

namespace updater {
namespace {

constexpr int64_t kMaxModuleListBytes = 16 * 1024 * 1024;

}  // namespace

QStringList CarregaListaModulos(const QString& path) {
  // A module list is a few kilobytes. Anything that is no regular file, or is past all
  // reason, cannot be read, as a missing one cannot.
  QByteArray bytes;
  if (!platform::os::ReadSmallFile(path, kMaxModuleListBytes, &bytes))
    platform::os::RaiseOSError(errno == EFBIG ? ENOENT : errno, path);

  QString text = platform::rtl::DecodeTextFile(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  return text.isEmpty() && bytes.isEmpty() ? QStringList() : text.split(u'\n');
}

ModuleLine ParseModuleLine(const QString& line) {
  ModuleLine m;
  m.N = platform::rtl::Trim(line.left(21));
  m.D = platform::rtl::Trim(line.mid(21, 80));
  m.Z = m.N.toUpper().replace(QStringLiteral(".EXE"), QStringLiteral(".ZIP"));
  return m;
}

}  // namespace updater
