#include "platform/os/ProcessList.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace platform::os {
namespace {

// A /proc entry name made of digits only is a process id.
std::optional<pid_t> ProcessIdOf(const char* name) {
  if (!*name) return std::nullopt;
  long long value = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + (*p - '0');
    if (value > 0x7fffffff) return std::nullopt;
  }
  return pid_t(value);
}

// What the kernel appends to the link of a program file that no longer has its name.
constexpr char kDeletedSuffix[] = " (deleted)";

}  // namespace

std::vector<pid_t> RunningProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (!proc) return pids;
  while (const dirent* entry = ::readdir(proc))
    if (const std::optional<pid_t> pid = ProcessIdOf(entry->d_name)) pids.push_back(*pid);
  ::closedir(proc);
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::optional<QString> ProcessProgramPath(pid_t pid) {
  const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
  QByteArray target(4096, '\0');
  for (;;) {
    const ssize_t size = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (size < 0) return std::nullopt;
    if (size < target.size()) {
      target.truncate(size);
      break;
    }
    target.resize(target.size() * 2);  // a longer path than the buffer: read it whole
  }
  struct stat st;
  if (target.endsWith(kDeletedSuffix) && ::stat(link.constData(), &st) == 0 && st.st_nlink == 0) {
    // The file was replaced or removed since the process started; it still runs that program.
    target.chop(sizeof(kDeletedSuffix) - 1);
  }
  return QFile::decodeName(target);
}

bool KillProcess(pid_t pid) {
  return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

pid_t CurrentProcessId() {
  return ::getpid();
}

}  // namespace platform::os
