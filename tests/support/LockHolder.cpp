#include "support/LockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <ctime>

#include "support/StandIns.h"

namespace test_support {

LockHolder::LockHolder(const QString& path, int hold_ms) {
  const QByteArray native = QFile::encodeName(path);
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only calls that are safe after a fork of a threaded process.
    ::close(fds[0]);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    const char held = 'h';
    if (::write(fds[1], &held, 1) != 1) ::_exit(1);
    const timespec pause{hold_ms / 1000, (hold_ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
    // The moment is told before the lock goes, so whoever gets the lock next finds it told.
    const qint64 ns = NowNs();
    (void)!::write(fds[1], &ns, sizeof ns);
    ::close(fd);
    ::_exit(0);
  }
  ::close(fds[1]);
  pipe_ = fds[0];
  char held = 0;
  held_ = pid_ > 0 && ::read(pipe_, &held, 1) == 1 && held == 'h';
}

LockHolder::~LockHolder() {
  ReleasedNs();
  if (pipe_ >= 0) ::close(pipe_);
}

qint64 LockHolder::ReleasedNs() {
  if (released_ns_ < 0 && pipe_ >= 0 && ::read(pipe_, &released_ns_, sizeof released_ns_) !=
                                            ssize_t(sizeof released_ns_))
    released_ns_ = -1;
  if (!ended_ && pid_ > 0) {
    int status = 0;
    ended_ = ::waitpid(pid_, &status, 0) == pid_;
  }
  return released_ns_;
}

}  // namespace test_support
