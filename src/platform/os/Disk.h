// The one door to the operating system's file calls. Everything that touches the disk goes
// through Disk, so a test can wrap the real one and make a single call fail (a full disk in
// the middle of a write, a failed rename) to prove that nothing half-written is left.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>

namespace platform::os {

/// Thin virtual layer over the POSIX calls, same arguments and results: -1 with errno set
/// on failure. Paths are native, already encoded. The default object calls the kernel and
/// tells the folder names it keeps (FolderNames.h) of what it made or removed.
/// Threading: safe from any thread.
class Disk {
 public:
  virtual ~Disk();
  virtual int Open(const QByteArray& path, int flags, mode_t mode = 0);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t Write(int fd, const void* buffer, size_t size);
  virtual int Fsync(int fd);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Close(int fd);
  virtual int Rename(const QByteArray& from, const QByteArray& to);
  virtual int Link(const QByteArray& from, const QByteArray& to);
  virtual int Unlink(const QByteArray& path);
  virtual int Rmdir(const QByteArray& path);
  virtual int Mkdir(const QByteArray& path, mode_t mode);
  virtual int Stat(const QByteArray& path, struct stat* st);
  virtual int Lstat(const QByteArray& path, struct stat* st);
  virtual int SetTimes(const QByteArray& path, const struct timespec times[2]);
};

/// The disk in use: the real one unless a test installed another.
Disk& CurrentDisk();

/// Installs a disk for the life of this object (tests only); the previous one comes back after.
class ScopedDisk {
 public:
  explicit ScopedDisk(Disk& disk);
  ~ScopedDisk();
  ScopedDisk(const ScopedDisk&) = delete;
  ScopedDisk& operator=(const ScopedDisk&) = delete;

 private:
  Disk* previous_;
};

}  // namespace platform::os
