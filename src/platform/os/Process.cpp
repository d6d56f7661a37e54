#include "platform/os/Process.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <vector>

namespace platform::os {
namespace {
QString& ExecutablePathOverride() {
  static QString path;
  return path;
}
QStringList& Arguments() {
  static QStringList arguments;
  return arguments;
}

// The program file this process was started from, as the kernel names it. A file replaced or
// removed since is named with " (deleted)" after it; the folder is still the one it ran from.
QString ReadProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || size_t(n) >= buffer.size()) return QString();
  QString path = QFile::decodeName(QByteArray(buffer.data(), int(n)));
  const QString deleted = QStringLiteral(" (deleted)");
  if (path.endsWith(deleted) && !QFileInfo::exists(path)) path.chop(deleted.size());
  return path;
}

}  // namespace

QString ExecutablePath() {
  if (!ExecutablePathOverride().isEmpty()) return ExecutablePathOverride();
  // Taken once: whatever happens to the program file during the run, the run stays in the
  // folder it started from.
  static const QString path = ReadProgramPath();
  return path;
}

void ActAsProgramAt(const QString& path) {
  ExecutablePathOverride() = path;
}

QString GetEnvironmentVariable(const QString& name) {
  const char* value = std::getenv(name.toLocal8Bit().constData());
  return value ? QString::fromLocal8Bit(value) : QString();
}

QString UserName() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return GetEnvironmentVariable(QStringLiteral("USER"));
}

QString HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return QString();
  return QString::fromLocal8Bit(name);
}

QStringList CommandLineArguments() {
  return Arguments();
}
void SetCommandLineArguments(const QStringList& arguments) {
  Arguments() = arguments;
}

}  // namespace platform::os
