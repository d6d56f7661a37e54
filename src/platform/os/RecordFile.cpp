#include "platform/os/RecordFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Files.h"

namespace platform::os {
namespace {

class OpenRecord {
 public:
  explicit OpenRecord(const QByteArray& path)
      : fd_(::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
  ~OpenRecord() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  OpenRecord(const OpenRecord&) = delete;
  OpenRecord& operator=(const OpenRecord&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool LockWhole(int fd) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool WriteWhole(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  size_t left = size_t(bytes.size());
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= size_t(n);
  }
  return true;
}

}  // namespace

bool AppendRecordLine(const QString& path, const QByteArray& line, int64_t limit_bytes) {
  const QByteArray native = NativePath(path);
  // Another writer may rename the file aside between our open and our lock: then the lock is
  // on the old file, and the line goes to the new one on the next try.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const OpenRecord record(native);
    if (record.fd() < 0 || !LockWhole(record.fd())) return false;
    struct stat opened, named;
    if (::fstat(record.fd(), &opened) != 0) return false;
    if (::stat(native.constData(), &named) != 0 || named.st_ino != opened.st_ino ||
        named.st_dev != opened.st_dev)
      continue;
    if (opened.st_size > 0 && opened.st_size + line.size() > limit_bytes) {
      if (::rename(native.constData(), (native + ".1").constData()) != 0) return false;
      continue;
    }
    if (WriteWhole(record.fd(), line)) return true;
    // Half a line would spoil the record for every reader: it goes again.
    (void)!::ftruncate(record.fd(), opened.st_size);
    return false;
  }
  return false;
}

}  // namespace platform::os
