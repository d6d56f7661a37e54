// Our own reading of the 7z container: on archives made by 7zz it must see every entry as
// libarchive does; on headers made wrong by hand it must refuse, and the archive then gets
// the results it gets today.
#include "platform/archive/SevenZipContainer.h"

#include <archive.h>
#include <zlib.h>

#include <QFile>

#include "ArchiveFixture.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveStart.h"
#include "platform/archive/CoderChain.h"
#include "platform/archive/ParallelReader.h"
#include "platform/os/ReadOnlyFile.h"

using namespace test_support;
using archive_test::ArchiveTest;
namespace sz = platform::archive::sevenzip;
using platform::archive::EntryInfo;

namespace {

sz::ReadAt ReaderOf(const platform::os::ReadOnlyFile& file) {
  return [&file](int64_t offset, void* buffer, size_t size) {
    return file.ReadAt(offset, buffer, size);
  };
}

std::optional<sz::Container> ReadFileContainer(const QString& path, std::string* why = nullptr) {
  platform::os::ReadOnlyFile file;
  if (!file.Open(path)) return std::nullopt;
  const int64_t start = platform::archive::FindArchiveStart(file, path.endsWith(".exe"));
  return sz::ReadContainer(ReaderOf(file), file.Size(), start, why);
}

std::vector<EntryInfo> LibarchiveEntries(const QString& path) {
  platform::os::ReadOnlyFile file;
  EXPECT_TRUE(file.Open(path));
  platform::archive::ArchiveReader reader(file, platform::archive::FindArchiveStart(
                                                    file, path.endsWith(".exe")));
  EXPECT_EQ(reader.Open(), ARCHIVE_OK);
  std::vector<EntryInfo> entries;
  EntryInfo e;
  int r;
  while ((r = reader.NextEntry(&e)) == ARCHIVE_OK || r == ARCHIVE_WARN) entries.push_back(e);
  EXPECT_EQ(r, ARCHIVE_EOF);
  return entries;
}

std::string Describe(const EntryInfo& e) {
  return QStringLiteral("%1 size=%2 type=%3 perm=%4 link=%5 mtime=%6")
      .arg(e.name)
      .arg(e.size)
      .arg(e.type, 0, 8)
      .arg(e.permissions, 0, 8)
      .arg(e.hard_link)
      .arg(e.mtime_ns)
      .toStdString();
}

TEST_F(ArchiveTest, ContainerSeesEveryEntryAsLibarchiveDoes) {
  MakeModuleTree();
  WriteFile(Src(QString::fromUtf8("Relatório de Ação.txt")), "acentos");
  WriteFile(Src("somente-leitura.txt"), "ro");
  QFile::setPermissions(Src("somente-leitura.txt"), QFile::ReadOwner);
  ASSERT_EQ(::symlink("docs/leia.txt", QFile::encodeName(Src("atalho")).constData()), 0);
  struct Case {
    const char* name;
    QStringList switches;
  } cases[] = {
      {"solid.7z", {}},
      {"non-solid.7z", {"-ms=off"}},
      {"links-and-times.7z", {"-snl", "-mtc=on", "-mta=on"}},
      {"plain-header.7z", {"-mhc=off", "-mx0"}},
      {"sfx.exe", {"-sfx" + ConsoleSfxStub()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = Pack(QString::fromLatin1(c.name), c.switches);
    std::string why;
    const std::optional<sz::Container> container = ReadFileContainer(archive, &why);
    ASSERT_TRUE(container) << why;
    EXPECT_TRUE(sz::Decodable(*container));
    std::vector<std::string> ours, theirs;
    for (const sz::File& f : container->files) ours.push_back(Describe(platform::archive::EntryInfoOf(f)));
    for (const EntryInfo& e : LibarchiveEntries(archive)) theirs.push_back(Describe(e));
    EXPECT_EQ(ours, theirs);
  }
}

// A 7z file made by hand: a start header, the packed bytes and a plain header.
QByteArray SevenZipFile(const QByteArray& packed, const QByteArray& header) {
  QByteArray start("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  QByteArray fields;
  const auto le = [&fields](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) fields += char((v >> (8 * i)) & 0xFF);
  };
  le(uint64_t(packed.size()), 8);
  le(uint64_t(header.size()), 8);
  le(::crc32(0, reinterpret_cast<const Bytef*>(header.constData()), uInt(header.size())), 4);
  QByteArray crc;
  const uint32_t c = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(fields.constData()), 20));
  for (int i = 0; i < 4; ++i) crc += char((c >> (8 * i)) & 0xFF);
  return start + crc + fields + packed + header;
}

QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out += char(b);
  return out;
}

QByteArray Crc(const QByteArray& data) {
  const uint32_t c = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(data.constData()),
                                      uInt(data.size())));
  return Bytes({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), int(c >> 24)});
}

// The header of one file "a" stored with the copy coder, laid out as 7zz lays it out; each
// part can be replaced.
struct HandMade {
  QByteArray data = "hello";
  QByteArray pack_info = Bytes({0x06, 0x00, 0x01, 0x09, 0x05, 0x00});
  QByteArray folder = Bytes({0x01, 0x01, 0x00});  // one coder: id size 1, id 00 (copy)
  QByteArray unpack_sizes = Bytes({0x05});
  QByteArray files = Bytes({0x05, 0x01, 0x11, 0x05, 0x00, 'a', 0x00, 0x00, 0x00,  // names
                            0x15, 0x06, 0x01, 0x00, 0x20, 0x80, 0xA4, 0x81,      // attributes
                            0x00});

  QByteArray File() const {
    const QByteArray header = Bytes({0x01, 0x04}) + pack_info + Bytes({0x07, 0x0B, 0x01, 0x00}) +
                              folder + Bytes({0x0C}) + unpack_sizes + Bytes({0x00}) +
                              Bytes({0x08, 0x0A, 0x01}) + Crc(data) + Bytes({0x00, 0x00}) +
                              files + Bytes({0x00});
    return SevenZipFile(data, header);
  }
};

TEST_F(ArchiveTest, HandMadeHeadersAreReadOrRefusedAndRefusedOnesGetTodaysResults) {
  struct Case {
    const char* label;
    std::function<void(HandMade&)> change;
    bool read;       // the container is read
    bool decodable;  // and decoded by the own decoder
  } cases[] = {
      {"as made", [](HandMade&) {}, true, true},
      {"a packed stream past the end of the file",
       [](HandMade& h) { h.pack_info = Bytes({0x06, 0x00, 0x01, 0x09, 0x40, 0x00}); }, false,
       false},
      {"a packed position past the end of the file",
       [](HandMade& h) { h.pack_info = Bytes({0x06, 0x7F, 0x01, 0x09, 0x05, 0x00}); }, false,
       false},
      {"a coder fed by its own output",
       [](HandMade& h) {
         // Two copy coders; the only bind pair sends coder 0's output to its own input.
         h.folder = Bytes({0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00});
         h.unpack_sizes = Bytes({0x05, 0x05});
       },
       false, false},
      {"a count of files no header can hold",
       [](HandMade& h) {
         h.files = Bytes({0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00});
       },
       false, false},
      {"a count of coders no folder has",
       [](HandMade& h) { h.folder = Bytes({0x7F, 0x01, 0x00}); }, false, false},
      {"a name that runs past its property",
       [](HandMade& h) { h.files = Bytes({0x05, 0x01, 0x11, 0x03, 0x00, 'a', 0x00, 0x00}); },
       false, false},
      {"an unknown coder",
       [](HandMade& h) { h.folder = Bytes({0x01, 0x03, 0x04, 0x01, 0x08}); }, true, false},
      {"a chain of two copies",
       [](HandMade& h) {
         h.folder = Bytes({0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01});
         h.unpack_sizes = Bytes({0x05, 0x05});
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HandMade made;
    c.change(made);
    const QString path = Work("hand.7z");
    WriteFile(path, made.File());
    std::string why;
    const std::optional<sz::Container> container = ReadFileContainer(path, &why);
    EXPECT_EQ(container.has_value(), c.read) << why;
    if (container) {
      EXPECT_EQ(sz::Decodable(*container), c.decodable);
    }
    // Whatever our reading says, the component's result is libarchive's.
    own_decoder_ = false;
    const int today = Unpack(path);
    own_decoder_ = true;
    EXPECT_EQ(Unpack(path), today);
    EXPECT_EQ(used_own_decoder_, c.read && c.decodable);
    if (c.decodable) {
      EXPECT_EQ(today, 0);
      EXPECT_EQ(ReadFile(Dest("a")), "hello");
    }
  }
}

TEST_F(ArchiveTest, PackedHeaderIsDecodedAndCheckedAndCutHeadersAreRefused) {
  MakeModuleTree();
  const QByteArray good = ReadFile(Pack("Modulo.7z"));
  ASSERT_TRUE(ReadFileContainer(Work("Modulo.7z")));
  // The header that tells where the packed one lies sits at the end, under the start
  // header's CRC: any byte of it changed, or the file cut, and it is refused.
  const int header_size = int(uchar(good[20]));  // small: one byte of the little-endian size
  ASSERT_GT(header_size, 8);
  for (int back = 1; back <= header_size; ++back) {
    QByteArray bytes = good;
    bytes[bytes.size() - back] = char(bytes[bytes.size() - back] ^ 0x20);
    WriteFile(Work("bad.7z"), bytes);
    EXPECT_FALSE(ReadFileContainer(Work("bad.7z"))) << back;
  }
  for (int back : {1, 5, 20, 40, 60, 4000}) {
    WriteFile(Work("bad.7z"), good.left(good.size() - back));
    EXPECT_FALSE(ReadFileContainer(Work("bad.7z"))) << back;
  }
  // The packed header's own data: whatever a change makes of it, our reading agrees with
  // libarchive's or refuses it; it never takes a header libarchive refuses.
  for (int back = header_size + 1; back <= header_size + 200 && back < good.size() - 32;
       back += 7) {
    QByteArray bytes = good;
    bytes[bytes.size() - back] = char(bytes[bytes.size() - back] ^ 0x01);
    WriteFile(Work("bad.7z"), bytes);
    const std::optional<sz::Container> container = ReadFileContainer(Work("bad.7z"));
    if (!container) continue;
    std::vector<std::string> ours, theirs;
    for (const sz::File& f : container->files)
      ours.push_back(Describe(platform::archive::EntryInfoOf(f)));
    for (const EntryInfo& e : LibarchiveEntries(Work("bad.7z"))) theirs.push_back(Describe(e));
    EXPECT_EQ(ours, theirs) << back;
  }
}

}  // namespace
