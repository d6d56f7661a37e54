// A file opened for reading at any offset, its name found ignoring letter case. The archive
// reader needs it to look for the start of the 7z data inside a self-extracting program and to
// read from there without a stream position of its own.
#pragma once

#include <sys/types.h>

#include <QString>
#include <cstdint>

namespace platform::os {

/// Owns one read-only descriptor. Open goes through the current Disk, so tests can make it fail.
/// ReadAt does not move a shared position, so a reader may jump around freely. Not thread-safe
/// for Open/Close; ReadAt may be called from one thread at a time.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  /// Opens the file (resolved ignoring case). False, with errno set, when it is missing,
  /// unreadable or a folder.
  bool Open(const QString& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  /// The size when it was opened.
  int64_t Size() const { return size_; }
  /// Reads up to `size` bytes at `offset`: the count read, 0 at the end, -1 with errno set.
  ssize_t ReadAt(int64_t offset, void* buffer, size_t size) const;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace platform::os
