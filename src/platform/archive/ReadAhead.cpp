/*
 * Runs an ArchiveReader on a thread of its own and turns its results into a queue of items
 * (opened, entry, block, entry end, end) that the caller takes one at a time through Open,
 * NextEntry and ReadBlock. Block bytes are copied into eight fixed buffers that pass from a free
 * list to the caller by index and back. The caller holds at most one buffer, returned at its next
 * Take, so the pointer from ReadBlock stays valid until the next call. Waits on the worker's side
 * end when stopping_ is set, which lets the destructor join the thread.
 */
#include "platform/archive/ReadAhead.h"

#include <archive.h>

#include <algorithm>
#include <cstring>

namespace platform::archive {
namespace {

constexpr size_t kBufferSize = 1 << 20;
// Together these bound the data read ahead at 8 MiB.
constexpr int kBuffers = 8;
// Entries without data take no buffer; this bounds how many wait in line.
constexpr size_t kMaxItems = 4096;

}  // namespace

ReadAhead::ReadAhead(const os::ReadOnlyFile& file, int64_t start, Wanted wanted)
    : file_(file), start_(start), wanted_(std::move(wanted)) {
  buffers_.resize(kBuffers);
  for (int i = 0; i < kBuffers; ++i) {
    buffers_[size_t(i)].resize(kBufferSize);
    free_buffers_.push_back(i);
  }
  thread_ = std::thread([this] { Work(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Reading thread.

void ReadAhead::Work() {
  ArchiveReader reader(file_, start_);
  int r = reader.Open();
  // A failed open is still posted, so Open returns its status before the thread ends.
  if (!Post({Kind::kOpened, r}) || r != ARCHIVE_OK) return;
  for (;;) {
    Item item{Kind::kEntry};
    r = reader.NextEntry(&item.entry);
    // Warnings fall through: the entry is delivered with ARCHIVE_WARN as its status.
    if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) {
      Post({Kind::kEnd, r});
      return;
    }
    if (!wanted_(item.entry.name)) {
      // Unwanted entries are skipped on this thread; the caller never sees them.
      r = reader.SkipData();
      if (r < ARCHIVE_WARN) {
        Post({Kind::kEnd, r});
        return;
      }
      continue;
    }
    item.status = r;
    if (!Post(std::move(item)) || !Stream(reader)) return;
  }
}

bool ReadAhead::Stream(ArchiveReader& reader) {
  int buffer = -1;
  size_t used = 0;
  // Hands the gathered bytes (or, with none, only a status) to the caller as one block.
  const auto hand_over = [&](int status) {
    // With no buffer taken, the item has buffer -1 and size 0 and carries only the status.
    const bool ok = Post({Kind::kBlock, status, {}, buffer, used});
    buffer = -1;
    used = 0;
    return ok;
  };
  for (;;) {
    const void* data = nullptr;
    size_t n = 0;
    const int r = reader.ReadBlock(&data, &n);
    if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) {
      // A partly filled buffer is sent before the entry's end.
      if (buffer >= 0 && !hand_over(ARCHIVE_OK)) return false;
      if (r == ARCHIVE_EOF) return Post({Kind::kEntryEnd, r});
      // After a fatal read the caller gets an entry end and then an end, both with that status,
      // and the thread stops.
      Post({Kind::kEntryEnd, r}) && Post({Kind::kEnd, r});
      return false;
    }
    // libarchive's blocks are gathered into full buffers, fewer and larger writes for the
    // caller; a checksum warning travels with the entry's last bytes.
    while (n > 0) {
      // TakeBuffer returns -1 only when stopping.
      if (buffer < 0 && (buffer = TakeBuffer()) < 0) return false;
      const size_t step = std::min(n, kBufferSize - used);
      std::memcpy(buffers_[size_t(buffer)].data() + used, data, step);
      used += step;
      n -= step;
      data = static_cast<const char*>(data) + step;
      // A full buffer that holds the last bytes of a warning block is kept: e.g. n fills it
      // exactly with r == ARCHIVE_WARN, so it is handed over below with the warning.
      if (used == kBufferSize && (n > 0 || r == ARCHIVE_OK) && !hand_over(ARCHIVE_OK)) return false;
    }
    // If the warning block's bytes fit in an earlier buffer, this posts a block with no bytes
    // carrying the warning.
    if (r == ARCHIVE_WARN && !hand_over(r)) return false;
  }
}

int ReadAhead::TakeBuffer() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || !free_buffers_.empty(); });
  if (stopping_) return -1;
  const int buffer = free_buffers_.back();
  free_buffers_.pop_back();
  return buffer;
}

bool ReadAhead::Post(Item item) {
  {
    std::unique_lock lock(mutex_);
    // Entries without data take no buffer, so this bound is what stops the worker then.
    changed_.wait(lock, [this] { return stopping_ || items_.size() < kMaxItems; });
    if (stopping_) return false;
    items_.push_back(std::move(item));
  }
  changed_.notify_all();
  return true;
}

// Caller's thread.

ReadAhead::Item ReadAhead::Take() {
  // The previous block's buffer goes back to the worker only now, so the caller's pointer to it
  // stayed valid until this call.
  ReleaseHeld();
  Item item;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !items_.empty(); });
    item = std::move(items_.front());
    items_.pop_front();
  }
  changed_.notify_all();
  return item;
}

void ReadAhead::ReleaseHeld() {
  if (held_ < 0) return;
  {
    std::lock_guard lock(mutex_);
    free_buffers_.push_back(held_);
  }
  held_ = -1;
  changed_.notify_all();
}

int ReadAhead::Open() {
  return Take().status;
}

int ReadAhead::NextEntry(EntryInfo* info) {
  if (in_entry_) {
    const int r = SkipData();
    if (r < ARCHIVE_WARN) return r;
  }
  Item item = Take();
  // The end item carries ARCHIVE_EOF or the fatal status.
  if (item.kind == Kind::kEnd) return item.status;
  *info = std::move(item.entry);
  in_entry_ = true;
  return item.status;
}

int ReadAhead::ReadBlock(const void** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  if (!in_entry_) return ARCHIVE_EOF;
  Item item = Take();
  if (item.kind == Kind::kEntryEnd) {
    in_entry_ = false;
    // ARCHIVE_EOF for a complete entry; a fatal status when reading failed.
    return item.status;
  }
  // Held until the next Take; -1 for a block that carries only a status.
  held_ = item.buffer;
  if (item.buffer >= 0) *data = buffers_[size_t(item.buffer)].data();
  *size = item.size;
  return item.status;
}

}  // namespace platform::archive
