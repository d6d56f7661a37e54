// An exclusive lock on a folder, so that several updaters started at once on one executable
// folder (users logging on to a terminal server together) do their file work one after the
// other, and never run one installer twice at the same time. The kernel releases the lock when
// the last process holding it ends, however it ends.
#pragma once

#include <QString>
#include <functional>

namespace platform::os {

/// The lock of an update run's file work in the executable folder.
inline constexpr const char* kUpdateLockName = ".kova-update.lock";

/// The lock held while the installer `installer` (a file name) runs.
QString InstallerLockName(const QString& installer);

class FolderLock {
 public:
  /// Waits until the lock file `name` in `folder` is ours. While another process holds it,
  /// `while_waiting` (when given) is called every few hundredths of a second, so that a window
  /// can go on repainting; without it the wait blocks. When the lock file cannot be made (a
  /// read-only folder), the lock is not held and work goes on: such a folder cannot be
  /// changed by anyone anyway. A link or anything but a plain file under the lock's name is
  /// never opened through: the lock is then not held either.
  explicit FolderLock(const QString& folder, const QString& name = QLatin1String(kUpdateLockName),
                      const std::function<void()>& while_waiting = {});
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  /// The open lock file, for handing the lock on to a program that outlives this one; -1 when
  /// not held.
  int Descriptor() const { return fd_; }
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace platform::os
