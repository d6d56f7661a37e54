// Another process that holds a lock file (as another user's updater would) for a while, so a
// test can watch what this process does while it waits, and when it got the lock.
#pragma once

#include <sys/types.h>

#include <QString>

namespace test_support {

class LockHolder {
 public:
  /// Returns once a child process holds the flock of `path` (made when missing); the child
  /// lets go after `hold_ms` and ends.
  LockHolder(const QString& path, int hold_ms);
  /// Waits for the child to end.
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Held() const { return held_; }
  /// Waits for the child to end; the moment just before it let go, on NowNs's clock.
  qint64 ReleasedNs();

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
  bool held_ = false;
  bool ended_ = false;
  qint64 released_ns_ = -1;
};

}  // namespace test_support
