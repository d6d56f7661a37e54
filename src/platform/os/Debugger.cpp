#include "platform/os/Debugger.h"

#include <QList>
#include <cstdio>

namespace platform::os {

long TracerPidOf(const QByteArray& status) {
  for (const QByteArray& line : status.split('\n')) {
    if (!line.startsWith("TracerPid:")) continue;
    bool ok = false;
    const long pid = line.mid(10).trimmed().toLong(&ok);
    return ok ? pid : 0;
  }
  return 0;
}

bool DebuggerPresent() {
  // Plain stdio: this also runs in a forked child in the tests, and the file is small.
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return false;
  QByteArray status;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) status.append(buffer, qsizetype(n));
  std::fclose(file);
  return TracerPidOf(status) != 0;
}

}  // namespace platform::os
