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
}  // namespace

QString ExecutablePath() {
  if (!ExecutablePathOverride().isEmpty()) return ExecutablePathOverride();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetExecutablePathForTesting(const QString& path) {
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
