#include "platform/os/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os/Files.h"

namespace platform::os {

QString InstallerLockName(const QString& installer) {
  return QStringLiteral(".kova-install-") + installer + QStringLiteral(".lock");
}

FolderLock::FolderLock(const QString& folder, const QString& name,
                       const std::function<void()>& while_waiting) {
  QString path = folder;
  if (!path.endsWith(kPathDelim)) path += kPathDelim;
  // Never through a link, which could make a file elsewhere, and only a plain file.
  fd_ = ::open(NativePath(path + name).constData(),
               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd_ < 0) return;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Release();
    return;
  }
  const int operation = while_waiting ? LOCK_EX | LOCK_NB : LOCK_EX;
  while (::flock(fd_, operation) != 0) {
    if (errno == EWOULDBLOCK && while_waiting) {
      while_waiting();
      const timespec pause{0, 40 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    } else if (errno != EINTR) {
      Release();
      return;
    }
  }
}

FolderLock::~FolderLock() {
  Release();
}

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock, unless a started program shares it
  fd_ = -1;
}

}  // namespace platform::os
