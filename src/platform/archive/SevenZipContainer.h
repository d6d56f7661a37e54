// Our own reading of the 7z container: the start header, the (possibly packed) header, the
// packed streams, folders and their coders, the files with their names, attributes, times and
// CRCs. It lets the data be decoded by folder and by block on several threads; anything it
// does not know or cannot trust makes it decline, and the archive then goes the libarchive way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::archive::sevenzip {

/// Reads up to `size` bytes at `offset` of the file: the count read, 0 at the end, -1 on error.
using ReadAt = std::function<ssize_t(int64_t offset, void* buffer, size_t size)>;

/// Method ids of the coders the own decoder runs.
enum class Method { kUnknown, kCopy, kLzma, kLzma2, kX86, kDelta };

struct Coder {
  std::vector<uint8_t> id;
  Method method = Method::kUnknown;
  uint64_t in_streams = 1;
  uint64_t out_streams = 1;
  std::vector<uint8_t> properties;
};

struct Folder {
  std::vector<Coder> coders;
  std::vector<std::pair<uint64_t, uint64_t>> bind_pairs;  // (in stream, out stream)
  std::vector<uint64_t> packed_inputs;  // in streams fed from packed streams, in order
  std::vector<uint64_t> unpack_sizes;   // one per out stream
  uint64_t first_packed = 0;            // index of its first packed stream
  uint64_t main_out = 0;                // the out stream no bind pair consumes
  std::optional<uint32_t> crc;          // of the main output
  uint64_t substreams = 1;              // files whose data it holds

  uint64_t MainSize() const { return unpack_sizes[main_out]; }
  /// The coders from the packed side to the output when the folder is a plain chain (every
  /// coder one in, one out, one packed stream); empty otherwise.
  std::vector<int> Chain() const;
};

/// Entry kinds, from the stored attributes and empty-stream bits.
struct File {
  std::u16string name;
  bool has_stream = false;  // false: a folder or an empty file, no data
  bool is_dir = false;  // no data and not marked as an empty file
  bool is_anti = false;
  uint64_t size = 0;
  std::optional<uint32_t> crc;
  std::optional<uint32_t> attributes;
  std::optional<uint64_t> mtime;  // FILETIME: 100 ns steps since 1601
  int64_t folder = -1;            // the folder holding its data
};

struct Container {
  int64_t packed_base = 0;  // file offset of packed position 0
  std::vector<int64_t> packed_offsets;  // file offsets of the packed streams
  std::vector<uint64_t> packed_sizes;
  std::vector<Folder> folders;
  std::vector<File> files;
};

/// Counts that any header may hold; past them an archive is refused, not allocated for.
inline constexpr uint64_t kMaxHeaderSize = 64 << 20;
inline constexpr uint64_t kMaxCoders = 8;  // per folder
inline constexpr uint64_t kMaxCoderStreams = 8;  // in or out streams of one coder

/// Reads the container whose start header is at `start` of a file of `file_size` bytes.
/// Every offset and size is checked against the file; nothing is allocated from a count
/// before the bytes it needs are known to be there. A packed header is decoded (at most
/// kMaxHeaderSize bytes). Empty on anything malformed, unknown or not worth trusting; `why`
/// then says what, for the tests.
std::optional<Container> ReadContainer(const ReadAt& read, int64_t file_size, int64_t start,
                                       std::string* why = nullptr);

/// True when every folder is a plain chain of coders the own decoder runs (copy, LZMA,
/// LZMA2, x86, delta), the packed-side coder being copy, LZMA or LZMA2, and no file is an
/// anti-item.
bool Decodable(const Container& container);

}  // namespace platform::archive::sevenzip
