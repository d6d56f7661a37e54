/*
 * Gathers complete writers into groups on the caller's thread and hands each group to one
 * background thread, which flushes it and then renames or stages its files. Add fills the current
 * group; HandOver moves it into a queue of at most two and blocks while that queue is full. Work
 * pops a group, sets busy_ while committing it without the lock, and adds its failures to failed_.
 * Finish waits until the queue is empty and the thread is idle. The destructor drops groups still
 * waiting and unlinks staged files that remain in staged_.
 */
#include "platform/archive/PendingFiles.h"

#include <set>

#include "platform/os/Disk.h"
#include "platform/os/FileSystemSync.h"
#include "platform/rtl/Exception.h"

namespace platform::archive {
namespace {

// With two groups queued, one being committed and one being gathered, at most four groups of
// writers are open at once.
constexpr size_t kMaxWaitingGroups = 2;

QString FolderOf(const QString& path) {
  // "/a/b" gives "/a"; a path whose only delimiter is at index 0, or that has none, gives "/".
  const qsizetype slash = path.lastIndexOf(os::kPathDelim);
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

PendingFiles::PendingFiles(bool stage, size_t max_files, int64_t max_bytes)
    : stage_(stage), max_files_(max_files), max_bytes_(max_bytes), thread_([this] { Work(); }) {}

PendingFiles::~PendingFiles() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();  // discards: each writer removes its temporary file
  }
  changed_.notify_all();
  thread_.join();
  for (const os::StagedFile& file : staged_) os::CurrentDisk().Unlink(file.temp);
}

void PendingFiles::Add(std::unique_ptr<os::AtomicFileWriter> writer, int64_t bytes) {
  group_.push_back(std::move(writer));
  group_bytes_ += bytes;
  // Either limit triggers a hand-over: with the defaults, the 128th file or the file that brings
  // the group to 32 MiB.
  if (group_.size() >= max_files_ || group_bytes_ >= max_bytes_) HandOver();
}

void PendingFiles::HandOver() {
  if (group_.empty()) return;
  {
    std::unique_lock lock(mutex_);
    // This wait is what slows the caller to the pace of the disk.
    changed_.wait(lock, [this] { return waiting_.size() < kMaxWaitingGroups; });
    waiting_.push_back(std::move(group_));
  }
  changed_.notify_all();
  // group_ was moved from, so it is cleared to leave a known empty vector for the next files.
  group_.clear();
  group_bytes_ = 0;
}

int PendingFiles::Finish() {
  HandOver();
  std::unique_lock lock(mutex_);
  // busy_ is needed too, because Work pops a group before committing it; an empty queue alone
  // would let Finish return mid-commit.
  changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  return failed_;
}

std::vector<os::StagedFile> PendingFiles::TakeStaged() {
  std::lock_guard lock(mutex_);
  return std::move(staged_);
}

void PendingFiles::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Group group = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    // The lock is dropped during Commit so the caller can keep handing over groups meanwhile.
    lock.unlock();
    // Popping freed a place in the queue, so a HandOver blocked on it may proceed.
    changed_.notify_all();
    const int failed = Commit(group);
    lock.lock();
    failed_ += failed;
    busy_ = false;
    changed_.notify_all();
  }
}

int PendingFiles::Commit(Group& group) {
  int failed = 0;
  // One write-back of the file system for the whole group; the flush of each file that
  // follows then finds its data on the disk already and only confirms it. Every flush comes
  // before any rename, so no file replaces its target before its data is durable.
  os::FlushFileSystemOf(FolderOf(group.front()->Target()));
  for (auto& writer : group) {
    try {
      writer->Flush();
    } catch (const rtl::EOSError&) {
      // A writer that fails to flush is destroyed here, so neither staging nor renaming touches
      // it.
      writer.reset();
      ++failed;
    }
  }
  if (stage_) {
    std::vector<os::StagedFile> staged;
    for (auto& writer : group) {
      if (!writer) continue;
      try {
        staged.push_back(writer->Stage());
      } catch (const rtl::EOSError&) {
        ++failed;
      }
      writer.reset();
    }
    // staged_ is shared with TakeStaged on the caller's thread, hence the lock.
    std::lock_guard lock(mutex_);
    for (os::StagedFile& file : staged) staged_.push_back(std::move(file));
    return failed;
  }
  std::set<QString> folders;
  for (auto& writer : group) {
    if (!writer) continue;
    try {
      writer->Commit(false);
      // Only successfully renamed targets add their folder; the set lets each folder be synced
      // once after all renames.
      folders.insert(FolderOf(writer->Target()));
    } catch (const rtl::EOSError&) {
      ++failed;
    }
    writer.reset();
  }
  for (const QString& folder : folders) os::SyncDirectory(folder);
  return failed;
}

}  // namespace platform::archive
