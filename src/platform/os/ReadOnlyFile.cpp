/*
 * Owns one descriptor and the size seen at Open. Open stats the path through the current Disk,
 * turns away an empty path with ENOENT and a folder with EISDIR, then opens it through the same
 * Disk. ReadAt uses pread, so no file position is shared.
 */
#include "platform/os/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Disk.h"
#include "platform/os/Files.h"

namespace platform::os {

ReadOnlyFile::~ReadOnlyFile() {
  Close();
}

bool ReadOnlyFile::Open(const QString& path) {
  // Opening again closes the earlier descriptor first, so one object never owns two.
  Close();
  const QByteArray native = NativePath(path);
  struct stat st;
  if (path.isEmpty() || CurrentDisk().Stat(native, &st) != 0) {
    if (path.isEmpty()) errno = ENOENT;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  fd_ = CurrentDisk().Open(native, O_RDONLY);
  if (fd_ < 0) return false;
  size_ = st.st_size;
  // Archives are read front to back; a larger read-ahead window helps on slow shares.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

void ReadOnlyFile::Close() {
  if (fd_ >= 0) CurrentDisk().Close(fd_);
  fd_ = -1;
  size_ = 0;
}

ssize_t ReadOnlyFile::ReadAt(int64_t offset, void* buffer, size_t size) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, size, off_t(offset));
    // Only EINTR is retried; a short read is returned as it is, so callers loop for the rest.
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace platform::os
