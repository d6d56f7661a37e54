// Extracted files waiting for their flush and rename. Waiting for the disk once per file
// would stall the unpacking on every small file, so the written files are flushed and renamed
// in groups, by a thread of their own while the unpacking goes on.
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/Files.h"

namespace platform::archive {

/// Owns complete but uncommitted writers and commits them in order, group by group, on its
/// own thread. A group is handed over once it holds `max_files` files or `max_bytes` bytes,
/// and at most two groups wait, which bounds the open files. Destroying the object without
/// Finish discards what was not committed yet. The caller's side is for one thread.
///
/// When staging, the files are flushed and closed but not renamed: they wait under their
/// temporary names for TakeStaged; those not taken are removed with the object.
class PendingFiles {
 public:
  explicit PendingFiles(bool stage = false, size_t max_files = 128, int64_t max_bytes = 32 << 20);
  ~PendingFiles();
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;

  /// Takes a writer whose data (`bytes` long) is complete.
  void Add(std::unique_ptr<os::AtomicFileWriter> writer, int64_t bytes);
  /// Commits everything still pending and waits for it. Returns how many files failed to
  /// commit in all (their targets stay as they were).
  int Finish();
  /// After Finish, when staging: the staged files, in the order they were added.
  std::vector<os::StagedFile> TakeStaged();

 private:
  using Group = std::vector<std::unique_ptr<os::AtomicFileWriter>>;
  void HandOver();
  void Work();
  /// Flushes a group and renames (or, when staging, stages) its files; returns the failures.
  int Commit(Group& group);

  const bool stage_;
  const size_t max_files_;
  const int64_t max_bytes_;
  Group group_;  // being gathered by the caller
  int64_t group_bytes_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Group> waiting_;
  bool busy_ = false;  // the thread is committing a group
  bool stopping_ = false;
  int failed_ = 0;
  std::vector<os::StagedFile> staged_;
  std::thread thread_;
};

}  // namespace platform::archive
