#include "platform/archive/ParallelReader.h"

#include <malloc.h>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>

namespace platform::archive {
namespace {

using sevenzip::Method;

// Output is handed from a worker to the caller in pieces of this size.
constexpr size_t kPiece = 1 << 20;
// Packed bytes are read in steps of this size.
constexpr size_t kReadStep = 256 * 1024;
// LZMA2 blocks smaller than this are decoded together with the next ones: each task costs a
// decoder and a hand-over.
constexpr uint64_t kMinTask = 4 << 20;
// The most of one task's output that may wait for the caller; a longer task streams.
constexpr uint64_t kMaxTaskAhead = 32 << 20;
// Time stamps count 100 ns steps since 1601.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t n = std::min<size_t>(size, 1u << 30);
    crc = uint32_t(::crc32(crc, data, uInt(n)));
    data += n;
    size -= n;
  }
  return crc;
}

// Buffers of a piece or more (the decoders' dictionaries, the output pieces) come from the
// system and go back to it when freed. Left to itself the allocator raises this threshold
// after the first large free and keeps what the threads free afterwards, so each archive
// would start from the last one's peak.
void LargeBuffersFromTheSystem() {
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, int(kPiece)); });
}

bool ValidUtf16(const std::u16string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

EntryInfo EntryInfoOf(const sevenzip::File& file, bool* readable) {
  EntryInfo info;
  std::u16string name = file.name;
  // The same rules as libarchive's: the stored attributes' high half is a Unix mode; without
  // one, an entry with data is a file and one without is a folder unless marked an empty file.
  mode_t mode = file.attributes ? mode_t(*file.attributes >> 16) : 0;
  if (file.has_stream) {
    if (mode == 0) mode = AE_IFREG | 0666;
  } else if (mode == 0) {
    mode = file.is_dir ? (AE_IFDIR | 0777) : (AE_IFREG | 0666);
  } else if (file.is_dir && (mode & AE_IFMT) != AE_IFDIR) {
    mode = (mode & ~mode_t(AE_IFMT)) | AE_IFDIR;
  }
  if ((mode & AE_IFMT) == AE_IFDIR && !file.has_stream && !name.empty() && name.back() != u'/')
    name.push_back(u'/');
  if (file.attributes && (*file.attributes & 0x01)) mode &= ~mode_t(0222);  // read-only
  const bool valid = ValidUtf16(name);
  if (readable) *readable = valid;
  info.name = QString::fromUtf16(name.data(), qsizetype(name.size()));
  info.type = mode & AE_IFMT;
  info.permissions = mode & 07777;
  info.size = file.has_stream ? int64_t(file.size) : 0;
  // A link's target is its data; libarchive takes it as the link and gives no data, and a
  // link without a target is a plain empty file.
  if (info.type == AE_IFLNK) {
    if (info.size == 0) info.type = AE_IFREG;
    info.size = 0;
  }
  if (file.mtime) {
    const uint64_t t = *file.mtime >= kUnixEpochFileTime ? *file.mtime - kUnixEpochFileTime : 0;
    info.mtime_ns = int64_t(t / 10000000) * 1000000000 + int64_t(t % 10000000) * 100;
  }
  return info;
}

ParallelReader::ParallelReader(const os::ReadOnlyFile& file, sevenzip::Container container,
                               int threads, Wanted wanted)
    : file_(file),
      container_(std::move(container)),
      threads_(std::max(threads, 1)),
      wanted_(std::move(wanted)) {
  LargeBuffersFromTheSystem();
}

ParallelReader::~ParallelReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  // The workers' output was freed on another thread than it was made on, where the allocator
  // keeps it: give it back, so the next archive does not start from this one's peak.
  tasks_.clear();
  spare_.clear();
  out_ = {};
  ::malloc_trim(0);
}

// Planning, before any thread starts.

void ParallelReader::AddTask(size_t folder, int64_t offset, uint64_t packed, bool end_byte,
                             uint64_t out_size) {
  Task t;
  t.folder = folder;
  t.offset = offset;
  t.packed = packed;
  t.end_byte = end_byte;
  t.out_size = out_size;
  t.cost = std::clamp<uint64_t>(out_size, 1, kMaxTaskAhead);
  tasks_.push_back(std::move(t));
}

bool ParallelReader::PlanBlocks(size_t folder, int64_t offset, uint64_t packed,
                                uint64_t out_size) {
  struct Block {
    int64_t offset;
    uint64_t packed, out;
  };
  std::vector<Block> blocks;
  uint64_t at = 0, total_out = 0;
  for (;;) {
    if (at >= packed) return false;  // no end byte
    uint8_t h[6] = {};
    const size_t want = size_t(std::min<uint64_t>(sizeof h, packed - at));
    if (file_.ReadAt(offset + int64_t(at), h, want) != ssize_t(want)) return false;
    const uint8_t control = h[0];
    if (control == 0x00) break;
    uint64_t length, out;
    if (control == 0x01 || control == 0x02) {
      if (want < 3) return false;
      out = (uint64_t(h[1]) << 8 | h[2]) + 1;
      length = 3 + out;
    } else if (control >= 0x80) {
      if (want < 5) return false;
      out = (uint64_t(control & 0x1F) << 16 | uint64_t(h[1]) << 8 | h[2]) + 1;
      length = (control >= 0xC0 ? 6 : 5) + (uint64_t(h[3]) << 8 | h[4]) + 1;
    } else {
      return false;
    }
    if (length > packed - at) return false;
    const bool reset = control == 0x01 || control >= 0xE0;
    if (blocks.empty() && !reset) return false;
    if (reset && (blocks.empty() || blocks.back().out >= kMinTask))
      blocks.push_back({offset + int64_t(at), 0, 0});
    blocks.back().packed += length;
    blocks.back().out += out;
    total_out += out;
    at += length;
  }
  if (total_out != out_size || blocks.empty()) return false;
  for (const Block& b : blocks) AddTask(folder, b.offset, b.packed, true, b.out);
  return true;
}

void ParallelReader::Plan() {
  for (size_t f = 0; f < container_.folders.size(); ++f) {
    first_task_.push_back(tasks_.size());
    const sevenzip::Folder& folder = container_.folders[f];
    if (folder.substreams == 0) continue;  // holds no file's data
    const std::vector<int> chain = folder.Chain();
    const sevenzip::Coder& coder = folder.coders[size_t(chain[0])];
    const uint64_t out_size = folder.unpack_sizes[size_t(chain[0])];
    const int64_t offset = container_.packed_offsets[folder.first_packed];
    const uint64_t packed = container_.packed_sizes[folder.first_packed];
    if (coder.method == Method::kLzma2 && threads_ > 1 && out_size >= 2 * kMinTask &&
        PlanBlocks(f, offset, packed, out_size))
      continue;
    AddTask(f, offset, packed, false, out_size);
  }
  first_task_.push_back(tasks_.size());
  uint64_t largest = 1;
  for (const Task& t : tasks_) largest = std::max(largest, t.cost);
  budget_ = uint64_t(threads_ + 1) * largest;
}

int ParallelReader::Open() {
  Plan();
  for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  return ARCHIVE_OK;
}

// Workers.

void ParallelReader::Work() {
  // One decoder for all of this thread's tasks: its dictionary is made once, not per task.
  sevenzip::StreamDecoder decoder;
  for (;;) {
    Task* task;
    {
      std::unique_lock lock(mutex_);
      // A task is taken in archive order, once the output waiting leaves room for it; the
      // caller's own task is always taken, so the reading never waits on itself.
      changed_.wait(lock, [this] {
        return stopping_ || next_task_ == tasks_.size() || next_task_ == current_task_ ||
               in_flight_ + tasks_[next_task_].cost <= budget_;
      });
      if (stopping_ || next_task_ == tasks_.size()) return;
      task = &tasks_[next_task_++];
      in_flight_ += task->cost;
    }
    Decode(*task, decoder);
  }
}

bool ParallelReader::Push(Task& task, std::vector<uint8_t> piece) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || task.queued + piece.size() <= task.cost; });
    if (stopping_) return false;
    task.queued += piece.size();
    task.pieces.push_back(std::move(piece));
  }
  changed_.notify_all();
  return true;
}

std::vector<uint8_t> ParallelReader::SparePiece() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  std::vector<uint8_t> piece = std::move(spare_.back());
  spare_.pop_back();
  return piece;
}

void ParallelReader::Recycle(std::vector<uint8_t>&& piece) {
  std::vector<uint8_t> kept = std::move(piece);
  piece = {};
  if (kept.capacity() < kPiece) return;
  std::lock_guard lock(mutex_);
  if (spare_.size() < size_t(threads_) + 2) spare_.push_back(std::move(kept));
}

void ParallelReader::Decode(Task& task, sevenzip::StreamDecoder& decoder) {
  const sevenzip::Folder& folder = container_.folders[task.folder];
  bool ok = decoder.Init(folder.coders[size_t(folder.Chain()[0])], task.out_size);
  std::vector<uint8_t> input(kReadStep);
  const uint8_t* in = input.data();
  size_t in_left = 0;
  uint64_t read = 0;
  bool end_byte_given = !task.end_byte;
  std::vector<uint8_t> piece;
  size_t filled = 0;
  uint8_t none = 0;  // where an empty output points
  while (ok) {
    if (in_left == 0 && (read < task.packed || !end_byte_given)) {
      in = input.data();
      if (read < task.packed) {
        const size_t want = size_t(std::min<uint64_t>(kReadStep, task.packed - read));
        const ssize_t n = file_.ReadAt(task.offset + int64_t(read), input.data(), want);
        if (n <= 0) {
          ok = false;
          break;
        }
        read += uint64_t(n);
        in_left = size_t(n);
      } else {
        input[0] = 0x00;  // the end of a block cut from its stream
        in_left = 1;
        end_byte_given = true;
      }
    }
    if (piece.empty() && decoder.Produced() < task.out_size) {
      piece = SparePiece();
      piece.resize(size_t(std::min<uint64_t>(kPiece, task.out_size - decoder.Produced())));
      filled = 0;
    }
    size_t n = piece.size() - filled;
    const bool input_end = read == task.packed && end_byte_given;
    const auto step =
        decoder.Run(&in, &in_left, input_end, piece.empty() ? &none : piece.data() + filled, &n);
    if (step == sevenzip::StreamDecoder::Step::kError) {
      ok = false;
      break;
    }
    filled += n;
    if (!piece.empty() && filled == piece.size()) {
      if (!Push(task, std::move(piece))) return;
      piece.clear();
    }
    if (step == sevenzip::StreamDecoder::Step::kDone) break;
  }
  {
    std::lock_guard lock(mutex_);
    task.finished = true;
    task.failed = !ok;
  }
  changed_.notify_all();
}

// Caller's side.

void ParallelReader::Fail() {
  fatal_ = true;
  in_entry_ = false;
}

bool ParallelReader::StartFolder(size_t folder) {
  folder_ = int64_t(folder);
  out_.clear();
  out_pos_ = 0;
  folder_input_done_ = false;
  const sevenzip::Folder& f = container_.folders[folder];
  const std::vector<int> chain = f.Chain();
  std::vector<const sevenzip::Coder*> filters;
  for (size_t i = 1; i < chain.size(); ++i) filters.push_back(&f.coders[size_t(chain[i])]);
  post_ = std::make_unique<sevenzip::PostFilter>();
  {
    std::lock_guard lock(mutex_);
    // Folders are read in order; the ones between hold no file's data and have no tasks.
    if (current_task_ != first_task_[folder]) return false;
  }
  return post_->Init(filters);
}

bool ParallelReader::FinishFolder() {
  // Its entries have taken all of its output; what remains must be nothing but the end of
  // its streams, decoded without a fault.
  if (out_pos_ != out_.size()) return false;
  if (post_->Active() && !folder_input_done_) {
    out_.clear();
    out_pos_ = 0;
    if (!post_->Apply(nullptr, 0, true, &out_) || !out_.empty()) return false;
  }
  {
    std::unique_lock lock(mutex_);
    for (; current_task_ < first_task_[size_t(folder_) + 1]; ++current_task_) {
      Task& task = tasks_[current_task_];
      changed_.wait(lock, [&] { return !task.pieces.empty() || task.finished; });
      if (!task.pieces.empty() || task.failed) return false;
      in_flight_ -= task.cost;
    }
  }
  changed_.notify_all();
  folder_ = -1;
  return true;
}

bool ParallelReader::Refill() {
  if (!post_->Active()) Recycle(std::move(out_));
  out_.clear();
  out_pos_ = 0;
  while (out_.empty()) {
    if (folder_input_done_) return false;  // the folder gives less than it says
    std::vector<uint8_t> piece;
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (current_task_ >= first_task_[size_t(folder_) + 1]) return false;
        Task& task = tasks_[current_task_];
        changed_.wait(lock, [&] { return !task.pieces.empty() || task.finished; });
        if (!task.pieces.empty()) {
          piece = std::move(task.pieces.front());
          task.pieces.pop_front();
          task.queued -= piece.size();
          last = task.finished && task.pieces.empty() &&
                 current_task_ + 1 == first_task_[size_t(folder_) + 1];
          break;
        }
        if (task.failed) return false;
        // Read whole: its room goes to the next task.
        in_flight_ -= task.cost;
        ++current_task_;
        if (current_task_ == first_task_[size_t(folder_) + 1]) {
          last = true;
          break;
        }
      }
    }
    changed_.notify_all();
    if (last) folder_input_done_ = true;
    if (!post_->Active()) {
      out_ = std::move(piece);
    } else {
      const bool applied = post_->Apply(piece.data(), piece.size(), last, &out_);
      Recycle(std::move(piece));
      if (!applied) return false;
    }
  }
  return true;
}

int ParallelReader::FolderBytes(const uint8_t** data, size_t* size, size_t max) {
  if (out_pos_ == out_.size() && !Refill()) {
    Fail();
    return ARCHIVE_FATAL;
  }
  *size = std::min(max, out_.size() - out_pos_);
  *data = out_.data() + out_pos_;
  out_pos_ += *size;
  return ARCHIVE_OK;
}

int ParallelReader::NextEntry(EntryInfo* info) {
  for (;;) {
    if (fatal_) return ARCHIVE_FATAL;
    if (in_entry_) {
      const int r = SkipData();
      if (r < ARCHIVE_WARN) return r;
    }
    if (next_file_ >= container_.files.size()) {
      if (folder_ >= 0 && !FinishFolder()) {
        Fail();
        return ARCHIVE_FATAL;
      }
      return ARCHIVE_EOF;
    }
    const sevenzip::File& file = container_.files[next_file_++];
    bool readable = true;
    *info = EntryInfoOf(file, &readable);
    if (file.has_stream && file.folder != folder_) {
      if ((folder_ >= 0 && !FinishFolder()) || !StartFolder(size_t(file.folder))) {
        Fail();
        return ARCHIVE_FATAL;
      }
    }
    in_entry_ = file.has_stream;
    entry_left_ = file.has_stream ? file.size : 0;
    entry_crc_ = 0;
    entry_expected_crc_ = file.crc;
    if (file.has_stream && uint64_t(info->size) != file.size) {
      // A link: its target is read here, and the entry shows no data.
      const int r = SkipData();
      if (r < ARCHIVE_WARN) return r;
    }
    if (!wanted_ || wanted_(info->name)) return readable ? ARCHIVE_OK : ARCHIVE_WARN;
  }
}

int ParallelReader::ReadBlock(const void** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  if (fatal_) return ARCHIVE_FATAL;
  if (!in_entry_) return ARCHIVE_EOF;
  if (entry_left_ == 0) {
    in_entry_ = false;
    // An entry with a stream of no bytes still has its CRC checked.
    if (entry_expected_crc_ && *entry_expected_crc_ != entry_crc_) {
      entry_expected_crc_.reset();
      in_entry_ = true;
      return ARCHIVE_WARN;
    }
    return ARCHIVE_EOF;
  }
  const uint8_t* bytes;
  size_t n;
  const int r = FolderBytes(&bytes, &n, size_t(std::min<uint64_t>(entry_left_, kPiece)));
  if (r != ARCHIVE_OK) return r;
  entry_crc_ = Crc(entry_crc_, bytes, n);
  entry_left_ -= n;
  *data = bytes;
  *size = n;
  if (entry_left_ == 0 && entry_expected_crc_) {
    const bool mismatch = *entry_expected_crc_ != entry_crc_;
    entry_expected_crc_.reset();
    if (mismatch) return ARCHIVE_WARN;
  }
  return ARCHIVE_OK;
}

}  // namespace platform::archive
