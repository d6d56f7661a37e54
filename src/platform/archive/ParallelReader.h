// Reads a 7z archive whose container we read ourselves, decoding on several threads: folders
// are independent, and so are the blocks of an LZMA2 stream that start with a dictionary
// reset. The work is cut into tasks in archive order; worker threads decode the next tasks
// while the caller takes the entries, in archive order, from the oldest one. The filters that
// follow a coder (x86, delta) run on the caller's side in stream order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/archive/CoderChain.h"
#include "platform/archive/EntrySource.h"
#include "platform/archive/SevenZipContainer.h"
#include "platform/os/ReadOnlyFile.h"

namespace platform::archive {

/// What libarchive would say about a file of our own container reading: its name (a stored
/// name that is not valid UTF-16 makes `*readable` false), size, type, rights and time.
EntryInfo EntryInfoOf(const sevenzip::File& file, bool* readable = nullptr);

/// The same calls and results as ArchiveReader and ReadAhead, for one thread (the caller's):
/// ARCHIVE_WARN with an entry's last block when its CRC does not match, ARCHIVE_FATAL from
/// the first damaged block on (the rest of the archive cannot be trusted), ARCHIVE_WARN from
/// NextEntry for a name that cannot be decoded. Entries that `wanted` rejects are passed
/// over. Memory stays bounded: at most a few tasks' output waits, whatever the archive's size.
/// Destroying the object stops and joins the threads.
class ParallelReader : public EntrySource {
 public:
  using Wanted = std::function<bool(const QString& name)>;
  /// `threads`: how many decode at once (at least 1).
  ParallelReader(const os::ReadOnlyFile& file, sevenzip::Container container, int threads,
                 Wanted wanted);
  ~ParallelReader() override;
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  int Open() override;
  int NextEntry(EntryInfo* info) override;
  int ReadBlock(const void** data, size_t* size) override;

  /// Tests only: the tasks the data was cut into.
  size_t TaskCount() const { return tasks_.size(); }

 private:
  struct Task {
    size_t folder = 0;
    int64_t offset = 0;       // of its packed bytes in the file
    uint64_t packed = 0;      // their count
    bool end_byte = false;    // LZMA2 blocks cut from a stream get their end byte added
    uint64_t out_size = 0;    // what the packed-side coder gives for it
    uint64_t cost = 0;        // the most of its output that may wait at once
    // Filled by its worker, emptied by the caller; under mutex_.
    std::deque<std::vector<uint8_t>> pieces;
    uint64_t queued = 0;
    bool finished = false;
    bool failed = false;
  };

  void Plan();
  /// Cuts an LZMA2 stream at its dictionary resets into tasks of at least a few MB; false
  /// when its chunks do not add up, and the stream is then one task.
  bool PlanBlocks(size_t folder, int64_t offset, uint64_t packed, uint64_t out_size);
  void AddTask(size_t folder, int64_t offset, uint64_t packed, bool end_byte, uint64_t out_size);
  void Work();
  void Decode(Task& task, sevenzip::StreamDecoder& decoder);
  bool Push(Task& task, std::vector<uint8_t> piece);
  /// Pieces go back to the workers once read, so the same few buffers go round instead of
  /// one thread freeing what another allocated, which the allocator keeps.
  std::vector<uint8_t> SparePiece();
  void Recycle(std::vector<uint8_t>&& piece);

  // Caller's side.
  /// Up to `max` bytes of the current folder's output; ARCHIVE_FATAL when it cannot be had.
  int FolderBytes(const uint8_t** data, size_t* size, size_t max);
  bool Refill();
  bool StartFolder(size_t folder);
  bool FinishFolder();
  void Fail();

  const os::ReadOnlyFile& file_;
  const sevenzip::Container container_;
  const int threads_;
  const Wanted wanted_;
  std::vector<Task> tasks_;
  std::vector<size_t> first_task_;  // per folder, and one past the last
  uint64_t budget_ = 0;             // bytes of output that may wait in all

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_task_ = 0;     // the next task a worker takes
  size_t current_task_ = 0;  // the task the caller reads from
  uint64_t in_flight_ = 0;   // cost of the tasks taken and not yet read whole
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<std::vector<uint8_t>> spare_;  // read pieces, for the workers to fill again

  // Caller's side only.
  bool fatal_ = false;
  size_t next_file_ = 0;
  bool in_entry_ = false;
  uint64_t entry_left_ = 0;
  uint32_t entry_crc_ = 0;
  std::optional<uint32_t> entry_expected_crc_;
  int64_t folder_ = -1;       // the folder being read
  std::unique_ptr<sevenzip::PostFilter> post_;
  std::vector<uint8_t> out_;  // the current folder's output not yet handed out
  size_t out_pos_ = 0;
  bool folder_input_done_ = false;
};

}  // namespace platform::archive
