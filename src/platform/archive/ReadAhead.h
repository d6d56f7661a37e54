// Reads an archive on a thread of its own, ahead of the caller. Decompressing is most of the
// work of unpacking; with the reading on one thread, writing the files, raising the events and
// flushing the disk on the caller's thread go on at the same time instead of after it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/EntrySource.h"

namespace platform::archive {

/// The same calls and results as ArchiveReader, for one thread (the caller's). The reading
/// thread fills a fixed set of buffers, so memory does not grow with the archive; entries that
/// `wanted` rejects are skipped there. Destroying the object stops and joins the thread.
class ReadAhead : public EntrySource {
 public:
  using Wanted = std::function<bool(const QString& name)>;
  ReadAhead(const os::ReadOnlyFile& file, int64_t start, Wanted wanted);
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  int Open() override;
  int NextEntry(EntryInfo* info) override;
  /// The next block of the current entry's data, valid until the next call.
  int ReadBlock(const void** data, size_t* size) override;

 private:
  enum class Kind { kOpened, kEntry, kBlock, kEntryEnd, kEnd };
  struct Item {
    Kind kind = Kind::kEnd;
    int status = 0;
    EntryInfo entry = {};
    int buffer = -1;  // the block's buffer; -1 for a block that only carries a status
    size_t size = 0;
  };

  void Work();
  /// Reading thread: reads the current entry's data into buffers; false to stop.
  bool Stream(ArchiveReader& reader);
  int TakeBuffer();  // -1 when stopping
  bool Post(Item item);
  Item Take();
  void ReleaseHeld();

  const os::ReadOnlyFile& file_;
  const int64_t start_;
  const Wanted wanted_;
  std::vector<std::vector<char>> buffers_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  std::vector<int> free_buffers_;
  bool stopping_ = false;

  // Caller's side.
  int held_ = -1;          // buffer handed out by the last ReadBlock
  bool in_entry_ = false;  // between an entry and its end
  std::thread thread_;
};

}  // namespace platform::archive
