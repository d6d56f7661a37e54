/*
 * Finds where 7z data starts in a file: either only at offset 0, or anywhere up to kMaxStubSize
 * after a self-extracting stub. A candidate counts only if its signature matches, the CRC of the
 * next-header fields matches, and those fields point inside the file.
 */
#include "platform/archive/ArchiveStart.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::archive {
namespace {

constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

uint64_t Le64(const unsigned char* p) {
  uint64_t v = 0;
  // Little-endian: the last byte is shifted in first, so it ends up as the most significant.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool IsStartHeader(const unsigned char* header, int64_t offset, int64_t file_size) {
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return false;
  if (uint32_t(::crc32(0, header + 12, 20)) != Le32(header + 8)) return false;
  // The next header must lie inside the file; this also rules out a stray signature with a
  // lucky CRC inside the stub's own code.
  const uint64_t next_offset = Le64(header + 12), next_size = Le64(header + 20);
  const uint64_t room = uint64_t(file_size - offset - kStartHeaderSize);
  // Compared by subtraction, so an offset plus size that would overflow cannot pass.
  return next_offset <= room && next_size <= room - next_offset;
}

int64_t FindArchiveStart(const os::ReadOnlyFile& file, bool search_stub) {
  const int64_t size = file.Size();
  if (size < kStartHeaderSize) return -1;
  if (!search_stub) {
    unsigned char header[kStartHeaderSize];
    if (file.ReadAt(0, header, sizeof header) != kStartHeaderSize) return -1;
    return IsStartHeader(header, 0, size) ? 0 : -1;
  }
  // Scan in windows that overlap by a header's length, so a header across a boundary is seen.
  constexpr size_t kWindow = 1 << 20;
  std::vector<unsigned char> buffer(kWindow + kStartHeaderSize);
  const int64_t last_start = std::min(kMaxStubSize, size - kStartHeaderSize);
  for (int64_t base = 0; base <= last_start; base += kWindow) {
    const size_t want = size_t(std::min<int64_t>(buffer.size(), size - base));
    size_t got = 0;
    // ReadAt may return fewer bytes than asked, so the window is read until full. A read that
    // gives nothing or fails ends the whole search.
    while (got < want) {
      const ssize_t n = file.ReadAt(base + int64_t(got), buffer.data() + got, want - got);
      if (n <= 0) return -1;
      got += size_t(n);
    }
    const unsigned char* p = buffer.data();
    // One past the last position where a whole header fits in what was read. The windows overlap
    // by a header's length, so a header that crosses into the next window is still checked whole.
    const unsigned char* end = p + got - kStartHeaderSize + 1;
    while (p < end) {
      p = static_cast<const unsigned char*>(std::memchr(p, kSignature[0], size_t(end - p)));
      if (!p) break;
      const int64_t offset = base + (p - buffer.data());
      if (offset > last_start) break;
      if (IsStartHeader(p, offset, size)) return offset;
      ++p;
    }
  }
  return -1;
}

}  // namespace platform::archive
