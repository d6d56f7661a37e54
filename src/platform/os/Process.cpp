#include "platform/os/Process.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>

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

QStringList CommandLineArguments() {
  return Arguments();
}
void SetCommandLineArguments(const QStringList& arguments) {
  Arguments() = arguments;
}

}  // namespace platform::os
