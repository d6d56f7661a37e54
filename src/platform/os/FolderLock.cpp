#include "platform/os/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Files.h"

namespace platform::os {

FolderLock::FolderLock(const QString& folder) {
  QString path = folder;
  if (!path.endsWith(kPathDelim)) path += kPathDelim;
  fd_ = ::open(NativePath(path + QStringLiteral(".kova-update.lock")).constData(),
               O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      Release();
      return;
    }
  }
}

FolderLock::~FolderLock() {
  Release();
}

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

}  // namespace platform::os
