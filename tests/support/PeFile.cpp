/*
 * Builds minimal 32-bit PE images in memory. Headers lays out the DOS and PE headers plus one
 * .rsrc section whose data starts at file offset 0x200. Each maker appends a resource block after
 * it, padded to a whole 0x200 unit. MakePeWithVersion fills a three-level resource tree ending in
 * one version entry that carries the fixed file version, while MakePeWithoutVersion leaves the
 * tree empty.
 */
#include "support/PeFile.h"

namespace test_support {
namespace {

// Little-endian: Put16 with 0x14C writes 0x4C then 0x01, and Put32 writes its four bytes low byte
// first.
void Put16(QByteArray& b, qsizetype at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void Put32(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Offsets in the header buffer: kOptional is 0x58 and the section table 0x138, all inside the
// 0x200 bytes that come before the section data.
constexpr qsizetype kPe = 0x40, kOptional = kPe + 24, kSections = kOptional + 224, kRaw = 0x200;
constexpr uint32_t kRsrcRva = 0x1000;

QByteArray Headers(uint32_t rsrc_size) {
  QByteArray b(kRaw, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, kPe);
  b.replace(kPe, 4, QByteArray("PE\0\0", 4));
  Put16(b, kPe + 4, 0x14C);      // i386
  Put16(b, kPe + 6, 1);          // one section
  Put16(b, kPe + 20, 224);       // optional header size
  Put16(b, kPe + 22, 0x0102);    // executable, 32-bit
  Put16(b, kOptional, 0x10B);    // PE32
  Put32(b, kOptional + 92, 16);  // data directories
  Put32(b, kOptional + 96 + 16, kRsrcRva);
  Put32(b, kOptional + 96 + 20, rsrc_size);
  b.replace(kSections, 5, ".rsrc");
  Put32(b, kSections + 8, rsrc_size);
  Put32(b, kSections + 12, kRsrcRva);
  // The raw size rounds up to a multiple of 0x200, so the 180-byte version block becomes 0x200.
  Put32(b, kSections + 16, (rsrc_size + 0x1FF) & ~0x1FFu);
  Put32(b, kSections + 20, kRaw);
  Put32(b, kSections + 36, 0x40000040);
  return b;
}

}  // namespace

QByteArray MakePeWithVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build,
                             qsizetype tail) {
  QByteArray r(0x58 + 0x28 + 52, '\0');
  // Root: one entry of type 16 (version) -> subdirectory at 0x18.
  Put16(r, 14, 1);
  Put32(r, 16, 16);
  Put32(r, 20, 0x80000000u | 0x18);
  // Names: id 1 -> subdirectory at 0x30.
  Put16(r, 0x18 + 14, 1);
  Put32(r, 0x18 + 16, 1);
  Put32(r, 0x18 + 20, 0x80000000u | 0x30);
  // Languages: 0x0409 -> data entry at 0x48.
  Put16(r, 0x30 + 14, 1);
  Put32(r, 0x30 + 16, 0x0409);
  Put32(r, 0x30 + 20, 0x48);
  const uint32_t info_size = 0x28 + 52;
  Put32(r, 0x48, kRsrcRva + 0x58);
  Put32(r, 0x4C, info_size);
  // VS_VERSIONINFO with its key and the fixed information.
  Put16(r, 0x58, info_size);
  Put16(r, 0x58 + 2, 52);
  const char16_t key[] = u"VS_VERSION_INFO";
  for (int i = 0; i < 16; ++i) Put16(r, 0x58 + 6 + 2 * i, key[i]);
  const qsizetype fixed = 0x58 + 0x28;
  Put32(r, fixed, 0xFEEF04BD);
  Put32(r, fixed + 4, 0x00010000);
  Put32(r, fixed + 8, uint32_t(major) << 16 | minor);
  Put32(r, fixed + 12, uint32_t(release) << 16 | build);
  Put32(r, fixed + 16, uint32_t(major) << 16 | minor);
  Put32(r, fixed + 20, uint32_t(release) << 16 | build);
  Put32(r, fixed + 32, 0x00040004);  // NT Windows32
  Put32(r, fixed + 36, 1);           // application
  QByteArray file = Headers(uint32_t(r.size()));
  file += r;
  // For the 180-byte block this adds 332 zeros to reach 512, then `tail` zeros more.
  file += QByteArray(((r.size() + 0x1FF) & ~0x1FF) - r.size() + tail, '\0');
  return file;
}

QByteArray MakePeWithoutVersion() {
  QByteArray r(16, '\0');  // a resource directory with no entries
  QByteArray file = Headers(uint32_t(r.size()));
  file += r;
  file += QByteArray(0x200 - r.size(), '\0');
  return file;
}

}  // namespace test_support
