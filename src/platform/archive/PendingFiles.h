// Extracted files waiting for their flush and rename. Waiting for the disk once per file
// would stall extraction on every small file; instead the written files of an archive are
// flushed and renamed together, in groups that keep the number of open files bounded.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/os/Files.h"

namespace platform::archive {

/// Owns complete but uncommitted writers. Destroying it discards what was not committed.
/// Not thread-safe.
class PendingFiles {
 public:
  /// `limit` files are kept at most; adding one more commits the group first.
  explicit PendingFiles(size_t limit = 256) : limit_(limit) {}

  /// Takes a writer whose data is complete. Returns how many files failed to commit when
  /// the group had to be committed to make room (0 otherwise).
  int Add(std::unique_ptr<os::AtomicFileWriter> writer);
  /// Makes the group's data durable in one pass over the disk, renames every file over its
  /// target and flushes the folders. A file that fails is dropped (its target stays as it
  /// was); the others are still committed. Returns how many failed.
  int CommitAll();
  size_t Count() const { return writers_.size(); }

 private:
  size_t limit_;
  std::vector<std::unique_ptr<os::AtomicFileWriter>> writers_;
};

}  // namespace platform::archive
