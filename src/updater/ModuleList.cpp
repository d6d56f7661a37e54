#include "updater/ModuleList.h"

#include <fcntl.h>

#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "platform/rtl/Win1252.h"

namespace updater {

QStringList CarregaListaModulos(const QString& path) {
  using platform::os::CurrentDisk;
  const int fd = CurrentDisk().Open(platform::os::NativePath(path), O_RDONLY);
  if (fd < 0) platform::os::RaiseOSError(errno, path);
  QByteArray bytes;
  char buffer[64 * 1024];
  ssize_t n;
  while ((n = CurrentDisk().Read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  const int error = errno;
  CurrentDisk().Close(fd);
  if (n < 0) platform::os::RaiseOSError(error, path);

  QString text = platform::rtl::DecodeTextFile(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  return text.isEmpty() && bytes.isEmpty() ? QStringList() : text.split(u'\n');
}

ModuleLine ParseModuleLine(const QString& line) {
  ModuleLine m;
  m.N = line.left(21).trimmed();
  m.D = line.mid(21, 80).trimmed();
  m.Z = m.N.toUpper().replace(QStringLiteral(".EXE"), QStringLiteral(".ZIP"));
  return m;
}

}  // namespace updater
