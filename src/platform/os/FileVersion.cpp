/*
 * Finds a Windows program file's version numbers by following its headers on disk. The DOS header
 * leads to the PE header, and the optional header gives the resource directory's address. The
 * section table maps that address to a file offset, and three levels of the resource tree lead to
 * the version data, whose fixed part holds the four numbers. Every read goes through PeReader,
 * which refuses any range beyond the file's size, so a truncated or corrupt file yields nothing
 * rather than a bad read.
 */
#include "platform/os/FileVersion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/os/Files.h"

namespace platform::os {
namespace {

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kMaxResourceDepthEntries = 4096;

// Bounds-checked little-endian reads at file offsets.
class PeReader {
 public:
  // A file whose size cannot be taken counts as empty, so every later read fails.
  explicit PeReader(int fd) : fd_(fd) {
    struct stat st;
    size_ = fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
  }

  bool Read(uint64_t offset, void* out, size_t n) const {
    // Written as two comparisons so that offset + n cannot overflow; the read must also return all
    // n bytes, so a short read fails too.
    if (offset > size_ || n > size_ - offset) return false;
    return pread(fd_, out, n, off_t(offset)) == ssize_t(n);
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    uint8_t b[2];
    if (!Read(offset, b, 2)) return std::nullopt;
    return uint16_t(b[0] | b[1] << 8);
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    uint8_t b[4];
    if (!Read(offset, b, 4)) return std::nullopt;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t virtual_address, virtual_size, raw_size, raw_offset;
};

// An address inside the span a section covers in memory maps to the section's raw offset plus the
// distance into it; when that distance reaches past the bytes stored on disk, the data has no file
// offset.
std::optional<uint64_t> RvaToOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections) {
    const uint32_t extent = std::max(s.virtual_size, s.raw_size);
    if (rva >= s.virtual_address && rva - s.virtual_address < extent) {
      const uint32_t delta = rva - s.virtual_address;
      if (delta >= s.raw_size) return std::nullopt;
      return uint64_t(s.raw_offset) + delta;
    }
  }
  return std::nullopt;
}

// The offset of the first entry of a resource directory that matches `id` (or the first
// entry at all when id is 0), as an offset relative to the resource section's start.
std::optional<uint32_t> DirectoryEntry(const PeReader& pe, uint64_t rsrc, uint32_t dir,
                                       uint32_t id) {
  const auto named = pe.U16(rsrc + dir + 12), ids = pe.U16(rsrc + dir + 14);
  if (!named || !ids) return std::nullopt;
  const uint32_t count = uint32_t(*named) + *ids;
  // Entries follow the 16-byte directory header at 8 bytes each, so the third lies at dir + 32;
  // the cap keeps a corrupt count from driving a long loop. An entry whose name has the high bit
  // set is a named one and never matches an id.
  for (uint32_t i = 0; i < count && i < kMaxResourceDepthEntries; ++i) {
    const uint64_t entry = rsrc + dir + 16 + uint64_t(i) * 8;
    const auto name = pe.U32(entry), target = pe.U32(entry + 4);
    if (!name || !target) return std::nullopt;
    if (id == 0 || (!(*name & 0x80000000u) && *name == id)) return *target;
  }
  return std::nullopt;
}

std::optional<FixedFileVersion> ParseVersion(const PeReader& pe) {
  if (pe.U16(0) != 0x5A4D) return std::nullopt;  // "MZ"
  const auto pe_offset = pe.U32(0x3C);
  if (!pe_offset || pe.U32(*pe_offset) != 0x00004550) return std::nullopt;  // "PE\0\0"
  const uint64_t coff = uint64_t(*pe_offset) + 4;
  const auto section_count = pe.U16(coff + 2), optional_size = pe.U16(coff + 16);
  if (!section_count || !optional_size) return std::nullopt;
  const uint64_t optional = coff + 20;
  const auto magic = pe.U16(optional);
  if (!magic || (*magic != 0x10B && *magic != 0x20B)) return std::nullopt;
  // The data directories' place depends on the header's magic; the count just before them must
  // reach the resource entry, the third.
  const uint64_t directories = optional + (*magic == 0x20B ? 112 : 96);
  const auto directory_count = pe.U32(directories - 4);
  if (!directory_count || *directory_count < 3) return std::nullopt;
  const auto rsrc_rva = pe.U32(directories + 2 * 8);
  if (!rsrc_rva || *rsrc_rva == 0) return std::nullopt;

  std::vector<Section> sections;
  const uint64_t table = optional + *optional_size;
  for (uint32_t i = 0; i < *section_count; ++i) {
    const uint64_t s = table + uint64_t(i) * 40;
    const auto vsize = pe.U32(s + 8), va = pe.U32(s + 12), rsize = pe.U32(s + 16),
               roff = pe.U32(s + 20);
    if (!vsize || !va || !rsize || !roff) return std::nullopt;
    sections.push_back({*va, *vsize, *rsize, *roff});
  }
  const auto rsrc = RvaToOffset(sections, *rsrc_rva);
  if (!rsrc) return std::nullopt;

  // Type RT_VERSION, then its first name, then its first language: each a subdirectory.
  auto level = DirectoryEntry(pe, *rsrc, 0, kResourceTypeVersion);
  // Each of the two lower levels must be a subdirectory (high bit set), and its offset without
  // that bit is the next directory; the last entry must be a leaf, pointing at the data entry that
  // holds the data's address and size.
  for (int depth = 0; depth < 2 && level; ++depth) {
    if (!(*level & 0x80000000u)) return std::nullopt;
    level = DirectoryEntry(pe, *rsrc, *level & 0x7FFFFFFFu, 0);
  }
  if (!level || (*level & 0x80000000u)) return std::nullopt;
  const auto data_rva = pe.U32(*rsrc + *level), data_size = pe.U32(*rsrc + *level + 4);
  if (!data_rva || !data_size) return std::nullopt;
  const auto data = RvaToOffset(sections, *data_rva);
  if (!data) return std::nullopt;

  // VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" in UTF-16 with its NUL, padding to
  // a 32-bit boundary, then VS_FIXEDFILEINFO.
  const auto value_length = pe.U16(*data + 2);
  static const char16_t kKey[] = u"VS_VERSION_INFO";
  std::array<uint8_t, sizeof kKey> key{};
  if (!value_length || *value_length < 52 || !pe.Read(*data + 6, key.data(), key.size()))
    return std::nullopt;
  for (size_t i = 0; i < sizeof kKey / 2; ++i)
    if (char16_t(key[2 * i] | key[2 * i + 1] << 8) != kKey[i]) return std::nullopt;
  // Rounds the end of the key up to four bytes: with data at 0x1000 the key ends at 0x1026, so the
  // fixed info starts at 0x1028; all 52 bytes of it must lie inside the resource's data.
  const uint64_t fixed = (*data + 6 + sizeof kKey + 3) & ~uint64_t(3);
  if (fixed + 52 > *data + *data_size) return std::nullopt;
  const auto signature = pe.U32(fixed), ms = pe.U32(fixed + 8), ls = pe.U32(fixed + 12);
  if (!signature || *signature != kFixedInfoSignature || !ms || !ls) return std::nullopt;
  // Each 32-bit half holds two numbers, high word first: ms = 0x00020005 gives major 2 and minor
  // 5.
  return FixedFileVersion{uint16_t(*ms >> 16), uint16_t(*ms & 0xFFFF), uint16_t(*ls >> 16),
                          uint16_t(*ls & 0xFFFF)};
}

}  // namespace

QString FixedFileVersion::ToString() const {
  return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

std::optional<FixedFileVersion> ReadFileVersion(const QString& path) {
  const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Parsing reads through the open descriptor, which is closed whatever the result.
  const auto version = ParseVersion(PeReader(fd));
  ::close(fd);
  return version;
}

}  // namespace platform::os
