// An exclusive lock on a folder, so that several updaters started at once on one executable
// folder (users logging on to a terminal server together) do their file work one after the
// other. The kernel releases the lock when the process ends, however it ends.
#pragma once

#include <QString>

namespace platform::os {

class FolderLock {
 public:
  /// Waits until the lock of `folder` (the file ".kova-update.lock" in it) is ours. When the
  /// lock file cannot be made (a read-only folder), the lock is not held and work goes on:
  /// such a folder cannot be changed by anyone anyway.
  explicit FolderLock(const QString& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace platform::os
