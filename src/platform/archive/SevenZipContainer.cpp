/*
 * Parses a 7z container from bytes fetched through a ReadAt callback and fills a Container.
 * ReadContainer checks the start header and the CRC of the next header, then hands it to
 * ReadHeader. ReadHeader either parses a plain header (streams info, then files info) or decodes a
 * packed header with DecodeFolder and loops on the result. Every byte goes through a Bytes cursor
 * that throws Refused when the header runs short; ReadContainer turns Refused and bad_alloc into
 * an empty result and a reason. Decodable and Folder::Chain then decide whether each folder is a
 * plain coder chain the own decoder runs.
 */
#include "platform/archive/SevenZipContainer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/archive/ArchiveStart.h"
#include "platform/archive/CoderChain.h"

namespace platform::archive::sevenzip {
namespace {

// Property ids of the header.
enum : uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kCTime = 0x12,
  kATime = 0x13,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kComment = 0x16,
  kEncodedHeader = 0x17,
  kStartPos = 0x18,
  kDummy = 0x19,
};

// A packed header may itself say that it is packed; real archives do that once.
constexpr int kMaxHeaderNesting = 4;
// Sizes past this are refused: no real file is that large, and sums of them cannot overflow.
constexpr uint64_t kMaxSize = uint64_t(1) << 62;

// Thrown for anything malformed or unsupported; `why` always points at a string literal, so it
// stays valid after the throw.
struct Refused {
  const char* why;
};

// Reads the header's bytes; every read is checked against what is left, and a failure
// throws Refused, caught at the top.
class Bytes {
 public:
  // A cursor over bytes it does not own; the data must outlive it. Every read goes through Need,
  // so p_ never passes end_.
  Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  size_t Left() const { return size_t(end_ - p_); }
  uint8_t Byte() {
    Need(1);
    return *p_++;
  }
  // n is 64-bit, so a count straight from the header is checked against Left before any pointer
  // arithmetic.
  const uint8_t* Take(uint64_t n) {
    Need(n);
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }
  uint32_t U32() {
    const uint8_t* b = Take(4);
    // Little-endian: bytes 78 56 34 12 give 0x12345678.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  uint64_t U64() {
    const uint8_t* b = Take(8);
    uint64_t v = 0;
    // Builds from the last byte down, so the value is little-endian as in U32.
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
  }
  // The header's variable-length number: the leading one bits of the first byte count the
  // bytes that follow.
  uint64_t Number() {
    // Each set leading bit of `first` adds one whole byte, least significant first; the first zero
    // bit ends the number, and the bits of `first` below it become the top part. 0x05 gives 5.
    // 0x81 followed by 0x23 gives 0x23 | (0x01 << 8) = 0x123. 0xFF takes eight following bytes and
    // adds nothing from `first`.
    const uint8_t first = Byte();
    uint8_t mask = 0x80;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) return value | (uint64_t(first & (mask - 1)) << (8 * i));
      value |= uint64_t(Byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  // A count of things each taking at least `bytes_each` bytes of what is left.
  uint64_t Count(uint64_t bytes_each = 1) {
    const uint64_t n = Number();
    // Refuses before anything is allocated from n: with 10 bytes left and bytes_each 4, at most 2
    // is accepted; bytes_each 0 skips the check.
    if (bytes_each > 0 && n > Left() / bytes_each) throw Refused{"count past the header"};
    return n;
  }
  uint64_t Size() {
    const uint64_t n = Number();
    // Capping at 2^62 keeps the sums of a few such sizes from wrapping a uint64.
    if (n > kMaxSize) throw Refused{"size too large"};
    return n;
  }
  void Expect(uint8_t id) {
    if (Byte() != id) throw Refused{"unexpected property"};
  }

 private:
  void Need(uint64_t n) const {
    if (n > Left()) throw Refused{"header ends early"};
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

// Bits are taken most significant first. With n = 10, two bytes are read, and bit 9 is mask 0x40
// of the second byte. The length check runs before the vector is allocated.
std::vector<bool> BitVector(Bytes& in, uint64_t n) {
  if ((n + 7) / 8 > in.Left()) throw Refused{"bit vector past the header"};
  std::vector<bool> bits(n);
  uint8_t byte = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (i % 8 == 0) byte = in.Byte();
    bits[i] = (byte & (0x80 >> (i % 8))) != 0;
  }
  return bits;
}

std::vector<bool> OptionalBitVector(Bytes& in, uint64_t n) {
  // A nonzero leading byte means "all defined", and no bit vector follows it.
  if (in.Byte() != 0) return std::vector<bool>(n, true);
  return BitVector(in, n);
}

// Only defined entries have a 4-byte CRC in the header; the others stay nullopt.
std::vector<std::optional<uint32_t>> Digests(Bytes& in, uint64_t n) {
  const std::vector<bool> defined = OptionalBitVector(in, n);
  std::vector<std::optional<uint32_t>> crcs(n);
  for (uint64_t i = 0; i < n; ++i)
    if (defined[i]) crcs[i] = in.U32();
  return crcs;
}

// Only these exact ids map to a Method; any other length or byte gives kUnknown, which Decodable
// rejects.
Method MethodOf(const std::vector<uint8_t>& id) {
  const auto is = [&](std::initializer_list<uint8_t> want) {
    return id.size() == want.size() && std::equal(id.begin(), id.end(), want.begin());
  };
  if (is({0x00})) return Method::kCopy;
  if (is({0x21})) return Method::kLzma2;
  if (is({0x03, 0x01, 0x01})) return Method::kLzma;
  if (is({0x03, 0x03, 0x01, 0x03})) return Method::kX86;
  if (is({0x03})) return Method::kDelta;
  return Method::kUnknown;
}

// Finds the coder and its own stream number for a folder-wide stream index.
bool Locate(const std::vector<Coder>& coders, uint64_t index, bool in, size_t* coder) {
  // Skips whole coders until the index falls inside one: with in_streams 1, 2, 1, in-stream index
  // 2 becomes 1 after the first coder and lands in coder 1.
  for (size_t c = 0; c < coders.size(); ++c) {
    const uint64_t n = in ? coders[c].in_streams : coders[c].out_streams;
    if (index < n) {
      *coder = c;
      return true;
    }
    index -= n;
  }
  return false;
}

// The folder-wide index of the coder's first stream: with out_streams 1, 2, 1, coder 2 starts at
// 3.
uint64_t FirstStream(const std::vector<Coder>& coders, size_t coder, bool in) {
  uint64_t first = 0;
  for (size_t c = 0; c < coder; ++c) first += in ? coders[c].in_streams : coders[c].out_streams;
  return first;
}

// The flags byte holds the id length in its low four bits. Bit 0x10 gives explicit stream counts;
// without it the Coder defaults of one in and one out stay. Bit 0x20 means properties follow, and
// 0xC0 is refused.
Folder ReadFolder(Bytes& in) {
  Folder f;
  const uint64_t coders = in.Count();
  if (coders == 0 || coders > kMaxCoders) throw Refused{"coder count"};
  uint64_t total_in = 0, total_out = 0;
  for (uint64_t i = 0; i < coders; ++i) {
    Coder c;
    const uint8_t flags = in.Byte();
    if (flags & 0xC0) throw Refused{"alternative methods"};
    const uint8_t* id = in.Take(flags & 0x0F);
    c.id.assign(id, id + (flags & 0x0F));
    c.method = MethodOf(c.id);
    if (flags & 0x10) {
      c.in_streams = in.Number();
      c.out_streams = in.Number();
      if (c.in_streams == 0 || c.in_streams > kMaxCoderStreams || c.out_streams == 0 ||
          c.out_streams > kMaxCoderStreams)
        throw Refused{"coder streams"};
    }
    if (flags & 0x20) {
      const uint64_t size = in.Count();
      const uint8_t* props = in.Take(size);
      c.properties.assign(props, props + size);
    }
    total_in += c.in_streams;
    total_out += c.out_streams;
    f.coders.push_back(std::move(c));
  }
  // Every coder has at least one out stream, so total_out is at least 1. Every output except the
  // main one is bound exactly once, which gives total_out - 1 pairs.
  const uint64_t pairs = total_out - 1;
  // Counts are bounded by kMaxCoders * kMaxCoderStreams, so these vectors stay small.
  std::vector<bool> in_bound(total_in), out_bound(total_out);
  for (uint64_t i = 0; i < pairs; ++i) {
    const uint64_t in_index = in.Number(), out_index = in.Number();
    if (in_index >= total_in || out_index >= total_out || in_bound[in_index] ||
        out_bound[out_index])
      throw Refused{"bind pair"};
    in_bound[in_index] = out_bound[out_index] = true;
    f.bind_pairs.emplace_back(in_index, out_index);
  }
  if (total_in < pairs) throw Refused{"more bind pairs than inputs"};
  // The inputs no bind pair feeds must come from packed streams.
  const uint64_t packed = total_in - pairs;
  // With one packed stream, the header does not list its index; the single unbound input is used.
  // With more, each index is read and must be a distinct unbound input.
  if (packed == 1) {
    for (uint64_t i = 0; i < total_in; ++i)
      if (!in_bound[i]) f.packed_inputs.push_back(i);
  } else {
    for (uint64_t i = 0; i < packed; ++i) {
      const uint64_t index = in.Number();
      if (index >= total_in || in_bound[index]) throw Refused{"packed stream index"};
      in_bound[index] = true;
      f.packed_inputs.push_back(index);
    }
  }
  if (f.packed_inputs.size() != packed) throw Refused{"packed streams"};
  // The pairs bind distinct outputs, so exactly one output is left unbound, and it becomes
  // main_out.
  for (uint64_t i = 0; i < total_out; ++i)
    if (!out_bound[i]) f.main_out = i;
  // Every coder must lead to the main output through bind pairs, each one once: a chain that
  // loops or a coder that leads nowhere is refused.
  std::vector<int> seen(f.coders.size());
  // From each coder, the walk follows its first output that is not main_out through its bind pair
  // to the coder that consumes it. It stops at a coder with no such output. Taking more steps than
  // there are coders means a loop.
  for (size_t start = 0; start < f.coders.size(); ++start) {
    size_t c = start;
    for (size_t steps = 0;; ++steps) {
      if (steps > f.coders.size()) throw Refused{"coders in a loop"};
      const uint64_t first_out = FirstStream(f.coders, c, false);
      bool consumed = false;
      for (uint64_t o = first_out; o < first_out + f.coders[c].out_streams; ++o) {
        if (o == f.main_out) continue;
        consumed = true;
        const auto pair = std::find_if(f.bind_pairs.begin(), f.bind_pairs.end(),
                                       [&](const auto& p) { return p.second == o; });
        if (pair == f.bind_pairs.end()) throw Refused{"unbound output"};
        size_t next;
        if (!Locate(f.coders, pair->first, true, &next)) throw Refused{"bind pair"};
        c = next;
        break;
      }
      if (!consumed) break;  // reached the coder of the main output
    }
  }
  return f;
}

struct Streams {
  uint64_t packed_pos = 0;
  std::vector<uint64_t> packed_sizes;
  std::vector<Folder> folders;
  std::vector<uint64_t> sizes;  // every substream's size, folder by folder
  std::vector<std::optional<uint32_t>> crcs;
};

// packed_pos is relative to packed_base, which is placed in Place. A repeated kSize replaces the
// earlier list rather than appending to it.
void ReadPackInfo(Bytes& in, Streams* s) {
  s->packed_pos = in.Size();
  const uint64_t n = in.Count();
  for (;;) {
    const uint8_t id = in.Byte();
    if (id == kEnd) break;
    if (id == kSize) {
      s->packed_sizes.clear();
      for (uint64_t i = 0; i < n; ++i) s->packed_sizes.push_back(in.Size());
    } else if (id == kCrc) {
      Digests(in, n);  // the packed streams' own CRCs; the unpacked data is what we check
    } else {
      throw Refused{"pack info"};
    }
  }
  // Rejects pack info that never gave kSize for a nonzero count.
  if (s->packed_sizes.size() != n) throw Refused{"packed sizes missing"};
}

// Unpack sizes follow the folders in order, one per out stream in coder order; MainSize later
// indexes them by main_out.
void ReadUnpackInfo(Bytes& in, Streams* s) {
  in.Expect(kFolder);
  const uint64_t n = in.Count();
  if (in.Byte() != 0) throw Refused{"external folders"};
  for (uint64_t i = 0; i < n; ++i) s->folders.push_back(ReadFolder(in));
  in.Expect(kCodersUnpackSize);
  for (Folder& f : s->folders) {
    uint64_t outs = 0;
    for (const Coder& c : f.coders) outs += c.out_streams;
    for (uint64_t o = 0; o < outs; ++o) f.unpack_sizes.push_back(in.Size());
  }
  for (;;) {
    const uint8_t id = in.Byte();
    if (id == kEnd) break;
    if (id != kCrc) throw Refused{"unpack info"};
    // One optional CRC per folder, each for its main output.
    const auto crcs = Digests(in, n);
    for (uint64_t i = 0; i < n; ++i) s->folders[i].crc = crcs[i];
  }
}

// Without kNumUnpackStream, every folder keeps its default of one substream.
void ReadSubStreamsInfo(Bytes& in, Streams* s) {
  uint8_t id = in.Byte();
  if (id == kNumUnpackStream) {
    uint64_t total = 0;
    for (Folder& f : s->folders) {
      f.substreams = in.Number();
      // Each substream beyond a folder's first needs a size in the header.
      if (f.substreams > in.Left() + 1 || (total += f.substreams) > kMaxHeaderSize)
        throw Refused{"substream count"};
    }
    id = in.Byte();
  }
  const bool sizes_given = id == kSize;
  for (const Folder& f : s->folders) {
    if (f.substreams == 0) continue;
    uint64_t sum = 0;
    for (uint64_t i = 1; i < f.substreams; ++i) {
      if (!sizes_given) throw Refused{"substream sizes missing"};
      const uint64_t size = in.Size();
      sum += size;
      if (sum > f.MainSize()) throw Refused{"substreams larger than their folder"};
      s->sizes.push_back(size);
    }
    // The last substream gets the remainder. For MainSize 100 with stored sizes 30 and 50, it gets
    // 20; the check above keeps sum at or below MainSize, so this cannot wrap.
    s->sizes.push_back(f.MainSize() - sum);
  }
  if (sizes_given) id = in.Byte();
  // A folder of one substream with its own CRC lends it to the substream; the others' CRCs
  // follow here.
  uint64_t unknown = 0;
  // Example: a folder of one substream with its own CRC plus a folder of three gives unknown = 3;
  // only those three CRCs are listed.
  for (const Folder& f : s->folders)
    if (!(f.substreams == 1 && f.crc)) unknown += f.substreams;
  std::vector<std::optional<uint32_t>> listed;
  for (;;) {
    if (id == kEnd) break;
    if (id != kCrc) throw Refused{"substreams info"};
    listed = Digests(in, unknown);
    id = in.Byte();
  }
  size_t next = 0;
  for (const Folder& f : s->folders) {
    if (f.substreams == 1 && f.crc) {
      s->crcs.push_back(f.crc);
      continue;
    }
    // CRCs missing from the list stay nullopt, so that substream is not checked.
    for (uint64_t i = 0; i < f.substreams; ++i, ++next)
      s->crcs.push_back(next < listed.size() ? listed[next] : std::nullopt);
  }
}

// Each section is accepted only while what it fills is still empty; a repeat or an unknown id is
// refused.
Streams ReadStreamsInfo(Bytes& in) {
  Streams s;
  bool substreams = false;
  for (;;) {
    const uint8_t id = in.Byte();
    if (id == kEnd) break;
    if (id == kPackInfo && s.packed_sizes.empty()) {
      ReadPackInfo(in, &s);
    } else if (id == kUnpackInfo && s.folders.empty()) {
      ReadUnpackInfo(in, &s);
    } else if (id == kSubStreamsInfo && !substreams) {
      ReadSubStreamsInfo(in, &s);
      substreams = true;
    } else {
      throw Refused{"streams info"};
    }
  }
  if (!substreams) {
    // Without substream info every folder holds one stream.
    for (const Folder& f : s.folders) {
      s.sizes.push_back(f.MainSize());
      s.crcs.push_back(f.crc);
    }
  }
  return s;
}

// Places the folders on their packed streams inside the file.
void Place(const Streams& s, int64_t packed_base, int64_t file_size, Container* c) {
  c->packed_base = packed_base;
  uint64_t at = s.packed_pos;
  // ReadContainer has checked that the start header fits, so file_size >= packed_base. Testing `at
  // > room` first keeps `room - at` from wrapping: with room 100, at 90 and size 20, 20 > 10 is
  // refused.
  const uint64_t room = uint64_t(file_size - packed_base);
  for (uint64_t size : s.packed_sizes) {
    if (at > room || size > room - at) throw Refused{"packed stream past the end of the file"};
    c->packed_offsets.push_back(packed_base + int64_t(at));
    c->packed_sizes.push_back(size);
    at += size;
  }
  uint64_t next = 0;
  // Folders take consecutive packed streams in order; first_packed records where each one begins.
  for (Folder f : s.folders) {
    f.first_packed = next;
    next += f.packed_inputs.size();
    if (next > c->packed_sizes.size()) throw Refused{"folders past their packed streams"};
    c->folders.push_back(std::move(f));
  }
}

// Short reads are retried from where they stopped; 0 (end of file) or -1 before `size` bytes is
// refused. Callers pass sizes bounded by kStartHeaderSize or kMaxHeaderSize.
std::vector<uint8_t> ReadExactly(const ReadAt& read, int64_t offset, uint64_t size) {
  std::vector<uint8_t> bytes(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(offset + int64_t(got), bytes.data() + got, size - got);
    if (n <= 0) throw Refused{"read failed"};
    got += size_t(n);
  }
  return bytes;
}

void ReadFilesInfo(Bytes& in, const Streams& s, Container* c) {
  const uint64_t n = in.Count();
  std::vector<File>& files = c->files;
  files.resize(n);
  std::vector<bool> empty_stream(n), empty_file, anti;
  uint64_t empty_streams = 0;
  for (;;) {
    const uint8_t type = in.Byte();
    if (type == kEnd) break;
    // Each property is parsed through its own Bytes limited to its declared size. It cannot read
    // past that size, and whatever it leaves unread is skipped with it.
    const uint64_t size = in.Count();
    Bytes prop(in.Take(size), size);
    switch (type) {
      case kEmptyStream:
        // empty_file and anti are indexed over the empty-stream files only, which is why they are
        // sized by empty_streams.
        empty_stream = BitVector(prop, n);
        empty_streams = uint64_t(std::count(empty_stream.begin(), empty_stream.end(), true));
        break;
      case kEmptyFile:
        empty_file = BitVector(prop, empty_streams);
        break;
      case kAnti:
        anti = BitVector(prop, empty_streams);
        break;
      case kName: {
        if (prop.Byte() != 0) throw Refused{"external names"};
        for (File& f : files) {
          for (;;) {
            // Names are UTF-16LE and end with a zero unit, one per file in file order.
            const uint8_t* unit = prop.Take(2);
            const char16_t ch = char16_t(unit[0] | unit[1] << 8);
            if (ch == 0) break;
            f.name.push_back(ch);
          }
        }
        break;
      }
      case kMTime: {
        const std::vector<bool> defined = OptionalBitVector(prop, n);
        if (prop.Byte() != 0) throw Refused{"external times"};
        for (uint64_t i = 0; i < n; ++i)
          if (defined[i]) files[i].mtime = prop.U64();
        break;
      }
      case kWinAttributes: {
        const std::vector<bool> defined = OptionalBitVector(prop, n);
        if (prop.Byte() != 0) throw Refused{"external attributes"};
        for (uint64_t i = 0; i < n; ++i)
          if (defined[i]) files[i].attributes = prop.U32();
        break;
      }
      case kCTime:
      case kATime:
      case kComment:
      case kStartPos:
      case kDummy:
        break;  // not used; its size is known, so it is passed over
      default:
        // Known ids below kDummy that do not belong in files info are refused.
        if (type < 0x19) throw Refused{"files info"};
        break;  // newer properties carry their size and can be passed over
    }
  }
  // Files without data become folders unless marked as empty files. Files with data take
  // substreams in order, skipping used-up folders. With substreams {2, 0, 1}, three data files
  // land in folders 0, 0 and 2.
  uint64_t empty_index = 0, stream = 0;
  size_t folder = 0;
  uint64_t in_folder = 0;
  for (uint64_t i = 0; i < n; ++i) {
    File& f = files[i];
    f.has_stream = !empty_stream[i];
    if (!f.has_stream) {
      const bool is_file = empty_index < empty_file.size() && empty_file[empty_index];
      f.is_anti = empty_index < anti.size() && anti[empty_index];
      f.is_dir = !is_file;
      ++empty_index;
    } else {
      while (folder < s.folders.size() && in_folder >= s.folders[folder].substreams) {
        ++folder;
        in_folder = 0;
      }
      if (folder >= s.folders.size() || stream >= s.sizes.size())
        throw Refused{"more files with data than streams"};
      f.folder = int64_t(folder);
      f.size = s.sizes[stream];
      f.crc = s.crcs[stream];
      ++stream;
      ++in_folder;
    }
  }
  // Every substream must belong to a file, just as every data file needs a substream.
  if (stream != s.sizes.size()) throw Refused{"streams without files"};
}

Container ReadHeader(const ReadAt& read, int64_t file_size, int64_t packed_base,
                     std::vector<uint8_t> header) {
  for (int nesting = 0;; ++nesting) {
    Bytes in(header.data(), header.size());
    const uint8_t id = in.Byte();
    if (id == kHeader) {
      Container c;
      Streams streams;
      // Main streams info must come before files info, or ReadFilesInfo sees no streams and
      // refuses the first file with data.
      for (uint8_t next = in.Byte(); next != kEnd; next = in.Byte()) {
        if (next == kArchiveProperties) {
          // Archive properties are (type, size, bytes) records up to a zero type, passed over
          // unread.
          for (;;) {
            if (in.Byte() == 0) break;
            in.Take(in.Count());
          }
        } else if (next == kAdditionalStreamsInfo) {
          throw Refused{"additional streams"};
        } else if (next == kMainStreamsInfo && streams.folders.empty()) {
          streams = ReadStreamsInfo(in);
          Place(streams, packed_base, file_size, &c);
        } else if (next == kFilesInfo && c.files.empty()) {
          ReadFilesInfo(in, streams, &c);
        } else {
          throw Refused{"header"};
        }
      }
      if (c.files.empty() && !streams.sizes.empty()) throw Refused{"streams without files"};
      return c;
    }
    // Every pass through a packed header counts toward kMaxHeaderNesting, so a chain of packed
    // headers ends in a refusal.
    if (id != kEncodedHeader || nesting >= kMaxHeaderNesting) throw Refused{"not a header"};
    Container packed;
    const Streams streams = ReadStreamsInfo(in);
    Place(streams, packed_base, file_size, &packed);
    if (packed.folders.empty() || !Decodable(packed)) throw Refused{"packed header coders"};
    // Only folder 0 is decoded, and its output is capped at kMaxHeaderSize; it then replaces
    // `header` for the next pass.
    std::optional<std::vector<uint8_t>> decoded =
        DecodeFolder(read, packed, 0, kMaxHeaderSize);
    if (!decoded) throw Refused{"packed header does not decode"};
    header = std::move(*decoded);
  }
}

}  // namespace

std::vector<int> Folder::Chain() const {
  if (packed_inputs.size() != 1) return {};
  for (const Coder& c : coders)
    if (c.in_streams != 1 || c.out_streams != 1) return {};
  // With one stream per coder, stream i belongs to coder i.
  std::vector<int> chain{int(packed_inputs[0])};
  while (uint64_t(chain.back()) != main_out) {
    const auto pair = std::find_if(bind_pairs.begin(), bind_pairs.end(),
                                   [&](const auto& p) { return p.second == uint64_t(chain.back()); });
    // A chain longer than the coder list can only be going round a loop.
    if (pair == bind_pairs.end() || chain.size() > coders.size()) return {};
    chain.push_back(int(pair->first));
  }
  // Equal length means every coder is on the chain; a coder left off it makes the folder count as
  // no chain.
  return chain.size() == coders.size() ? chain : std::vector<int>{};
}

bool Decodable(const Container& container) {
  for (const Folder& f : container.folders) {
    const std::vector<int> chain = f.Chain();
    // Besides being a plain chain, a folder may hold at most four coders.
    if (chain.empty() || chain.size() > 4) return false;
    const Method first = f.coders[size_t(chain[0])].method;
    if (first != Method::kCopy && first != Method::kLzma && first != Method::kLzma2) return false;
    for (size_t i = 1; i < chain.size(); ++i) {
      const Method m = f.coders[size_t(chain[i])].method;
      if (m != Method::kX86 && m != Method::kDelta) return false;
      // These filters keep the length of what they are given.
      if (f.unpack_sizes[size_t(chain[i])] != f.unpack_sizes[size_t(chain[0])]) return false;
    }
  }
  for (const File& f : container.files)
    if (f.is_anti) return false;
  return true;
}

// The start header holds the major version at byte 6, followed at offset 12 by 20 bytes: the next
// header's offset and size (relative to packed_base) and its CRC.
std::optional<Container> ReadContainer(const ReadAt& read, int64_t file_size, int64_t start,
                                       std::string* why) {
  try {
    if (start < 0 || file_size - start < kStartHeaderSize) throw Refused{"no start header"};
    const std::vector<uint8_t> start_header = ReadExactly(read, start, kStartHeaderSize);
    if (!IsStartHeader(start_header.data(), start, file_size)) throw Refused{"bad start header"};
    if (start_header[6] != 0) throw Refused{"unknown major version"};
    Bytes fields(start_header.data() + 12, 20);
    const uint64_t next_offset = fields.U64(), next_size = fields.U64();
    const uint32_t next_crc = fields.U32();
    const int64_t packed_base = start + kStartHeaderSize;
    // IsStartHeader has checked that the next header lies inside the file.
    if (next_size == 0) throw Refused{"empty archive"};
    if (next_size > kMaxHeaderSize) throw Refused{"header too large"};
    std::vector<uint8_t> header = ReadExactly(read, packed_base + int64_t(next_offset), next_size);
    // The uInt cast cannot truncate, because next_size was capped at kMaxHeaderSize above.
    if (uint32_t(::crc32(0, header.data(), uInt(header.size()))) != next_crc)
      throw Refused{"header CRC"};
    return ReadHeader(read, file_size, packed_base, std::move(header));
  } catch (const Refused& r) {
    if (why) *why = r.why;
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    if (why) *why = "out of memory";
    return std::nullopt;
  }
}

}  // namespace platform::archive::sevenzip
