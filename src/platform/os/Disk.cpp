/*
 * Disk's default methods forward each call to the POSIX function of the same name. Successful
 * creations and removals are reported to NoteFolderChange, and every open gets O_CLOEXEC.
 * CurrentDisk returns the object behind a plain global pointer; ScopedDisk swaps that pointer for
 * its own lifetime and restores the previous one, so nested scopes must end in reverse order.
 */
#include "platform/os/Disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FolderNames.h"

namespace platform::os {
namespace {
Disk real_disk;
Disk* current_disk = &real_disk;
}  // namespace

Disk::~Disk() = default;

int Disk::Open(const QByteArray& path, int flags, mode_t mode) {
  // O_CLOEXEC keeps descriptors from passing into programs started by exec.
  const int fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
  // Any successful open with O_CREAT is reported, even when the file already existed.
  if (fd >= 0 && (flags & O_CREAT)) NoteFolderChange(path, true);
  return fd;
}
ssize_t Disk::Read(int fd, void* buffer, size_t size) {
  return ::read(fd, buffer, size);
}
ssize_t Disk::Write(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size);
}
int Disk::Fsync(int fd) {
  return ::fsync(fd);
}
int Disk::Fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
int Disk::Close(int fd) {
  return ::close(fd);
}
int Disk::Rename(const QByteArray& from, const QByteArray& to) {
  const int result = ::rename(from.constData(), to.constData());
  // A rename is reported as a removal at the source and an addition at the target.
  if (result == 0) {
    NoteFolderChange(from, false);
    NoteFolderChange(to, true);
  }
  return result;
}
int Disk::Link(const QByteArray& from, const QByteArray& to) {
  const int result = ::link(from.constData(), to.constData());
  if (result == 0) NoteFolderChange(to, true);
  return result;
}
int Disk::Unlink(const QByteArray& path) {
  const int result = ::unlink(path.constData());
  if (result == 0) NoteFolderChange(path, false);
  return result;
}
int Disk::Rmdir(const QByteArray& path) {
  const int result = ::rmdir(path.constData());
  if (result == 0) NoteFolderChange(path, false);
  return result;
}
int Disk::Mkdir(const QByteArray& path, mode_t mode) {
  const int result = ::mkdir(path.constData(), mode);
  if (result == 0) NoteFolderChange(path, true);
  return result;
}
int Disk::Stat(const QByteArray& path, struct stat* st) {
  return ::stat(path.constData(), st);
}
int Disk::Lstat(const QByteArray& path, struct stat* st) {
  return ::lstat(path.constData(), st);
}
int Disk::SetTimes(const QByteArray& path, const struct timespec times[2]) {
  // AT_FDCWD resolves relative paths against the working folder; flags 0 follows symbolic links.
  return ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

Disk& CurrentDisk() {
  return *current_disk;
}

ScopedDisk::ScopedDisk(Disk& disk) : previous_(current_disk) {
  // The previous pointer is saved first so the destructor can restore it.
  current_disk = &disk;
}
ScopedDisk::~ScopedDisk() {
  current_disk = previous_;
}

}  // namespace platform::os
