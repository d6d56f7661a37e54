// A disk for tests that passes every call to the real one but can fail them the way real
// disks do: writes stop with ENOSPC once `budget` bytes are written (a disk filling up in the
// middle of a file), and renames can fail with EIO.
#pragma once

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/os/Disk.h"

namespace test_support {

class FaultyDisk : public platform::os::Disk {
 public:
  explicit FaultyDisk(ssize_t write_budget = std::numeric_limits<ssize_t>::max())
      : budget(write_budget) {}

  ssize_t Write(int fd, const void* buffer, size_t size) override {
    if (budget <= 0) {
      errno = ENOSPC;
      return -1;
    }
    const size_t n = std::min<size_t>(size, size_t(budget));
    budget -= ssize_t(n);
    return Disk::Write(fd, buffer, n);
  }
  int Rename(const QByteArray& from, const QByteArray& to) override {
    if (fail_rename) {
      errno = EIO;
      return -1;
    }
    return Disk::Rename(from, to);
  }

  ssize_t budget;
  bool fail_rename = false;
};

}  // namespace test_support
