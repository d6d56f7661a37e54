// The own decoder against 7zz's own unpacking and against libarchive: every kind of archive
// 7zz makes comes out byte for byte the same on each way, with the same progress; kinds the own
// decoder does not know go to libarchive (encrypted ones are in Staging_test); a damaged block
// fails the whole archive.
#include <archive.h>

#include <QDir>
#include <QFile>

#include "ArchiveFixture.h"
#include "platform/archive/ArchiveStart.h"
#include "platform/archive/ParallelReader.h"
#include "platform/archive/SevenZipContainer.h"
#include "platform/os/FileTransaction.h"
#include "platform/os/ReadOnlyFile.h"

using namespace test_support;
using archive_test::ArchiveTest;
namespace sz = platform::archive::sevenzip;

namespace {

struct Kind {
  const char* label;
  QStringList switches;
  bool own;  // the own decoder takes it
  int text_mb = 1;  // the size of the text file: 9 MB packs in several LZMA2 blocks
};

void PrintTo(const Kind& k, std::ostream* out) {
  *out << k.label;
}

class KindTest : public ArchiveTest, public testing::WithParamInterface<Kind> {
 protected:
  // The module tree and a text.
  void MakeTree(int text_mb) {
    MakeModuleTree();
    WriteFile(Src("relatorios/movimento.txt"), PseudoRandomText(text_mb * 1024 * 1024, 5));
  }
  // What each file's progress ended at, in order: the part of the events both ways share
  // whatever the size of the blocks they read in.
  std::vector<std::pair<QString, int64_t>> FileEnds() const {
    std::vector<std::pair<QString, int64_t>> ends;
    for (const auto& e : events_) {
      if (e.kind != 'p') continue;
      if (!ends.empty() && ends.back().first == e.file)
        ends.back().second = e.file_pos;
      else
        ends.emplace_back(e.file, e.file_pos);
    }
    return ends;
  }
  void ExpectSameAs(const QString& reference) {
    const QStringList names = ListTree(reference);
    EXPECT_EQ(ListTree(Dest()), names);
    for (const QString& name : names) {
      if (name.endsWith(u'/')) continue;
      EXPECT_TRUE(ReadFile(Dest(name)) == ReadFile(reference + u'/' + name)) << name.toStdString();
    }
  }
};

TEST_P(KindTest, UnpacksAs7zzDoesOnEveryWay) {
  const Kind& kind = GetParam();
  MakeTree(kind.text_mb);
  const bool sfx = kind.switches.join(u' ').contains("-sfx");
  const QString archive = Pack(sfx ? "Modulo.exe" : "Modulo.7z", kind.switches);
  const QString reference = Work("ref");
  ASSERT_TRUE(Run7zz(Work(), {"x", "-bd", "-y", "-o" + reference, archive}));

  struct Way {
    const char* label;
    bool own;
    int threads;
  } ways[] = {{"libarchive", false, 0}, {"own, every core", true, 0}, {"own, one thread", true, 1}};
  std::vector<std::pair<QString, int64_t>> first_ends;
  int64_t first_total = -1;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    QDir(Dest()).removeRecursively();
    QDir().mkpath(Dest());
    events_.clear();
    platform::archive::TSevenZip zip;
    zip.OnPreProgress = [this](platform::rtl::TComponent*, int64_t total) {
      events_.push_back({'P', {}, total, 0, {}});
    };
    zip.OnProgress = [this](platform::rtl::TComponent*, const QString& file, int64_t arc,
                            int64_t pos) { events_.push_back({'p', file, arc, pos, {}}); };
    zip.SetExtrBaseDir(Dest());
    zip.SetExtractOptions(platform::archive::ExtractOverwrite);
    zip.SetSZFileName(archive);
    zip.SetOwnDecoder(way.own);
    zip.SetMaxDecodingThreads(way.threads);
    ASSERT_EQ(zip.Extract(false), 0);
    EXPECT_EQ(zip.UsedOwnDecoder(), way.own && kind.own);
    ExpectSameAs(reference);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().arc, events_.front().arc);
    if (first_total < 0) {
      first_total = events_.front().arc;
      first_ends = FileEnds();
    } else {
      EXPECT_EQ(events_.front().arc, first_total);
      EXPECT_EQ(FileEnds(), first_ends);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, KindTest,
    testing::Values(Kind{"Solid", {}, true}, Kind{"NonSolid", {"-ms=off"}, true},
                    Kind{"Stored", {"-mx0"}, true}, Kind{"Lzma", {"-m0=LZMA"}, true},
                    Kind{"ChunkedLzma2", {"-m0=LZMA2:d=1m:c=1m", "-mmt=2"}, true, 9},
                    Kind{"Bcj", {"-m0=BCJ", "-m1=LZMA2"}, true},
                    Kind{"Delta", {"-m0=Delta:4", "-m1=LZMA2"}, true},
                    Kind{"PlainHeader", {"-mhc=off"}, true},
                    Kind{"SelfExtracting", {"-sfx" + ConsoleSfxStub()}, true},
                    Kind{"Bzip2", {"-m0=BZip2"}, false}),
    [](const testing::TestParamInfo<Kind>& info) { return info.param.label; });

TEST_F(ArchiveTest, ChunkedStreamIsCutIntoTasksAtItsDictionaryResets) {
  // Blocks of 3 MB: tasks of at least 4 MB end inside a block, so a cut anywhere but at a
  // dictionary reset would show.
  const QByteArray text = PseudoRandomText(13 * 1024 * 1024, 9);
  WriteFile(Src("texto.txt"), text);
  const QString archive = Pack("chunked.7z", {"-m0=LZMA2:d=1m:c=3m", "-mmt=2"});
  platform::os::ReadOnlyFile file;
  ASSERT_TRUE(file.Open(archive));
  const auto read = [&file](int64_t offset, void* buffer, size_t size) {
    return file.ReadAt(offset, buffer, size);
  };
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    std::optional<sz::Container> container = sz::ReadContainer(read, file.Size(), 0);
    ASSERT_TRUE(container);
    ASSERT_EQ(container->folders.size(), 1u);
    platform::archive::ParallelReader reader(file, std::move(*container), threads, nullptr);
    ASSERT_EQ(reader.Open(), ARCHIVE_OK);
    // 13 MB in blocks of 3 MB, taken two at a time (6 MB) when several threads decode.
    EXPECT_EQ(reader.TaskCount(), threads == 1 ? 1u : 3u);
    platform::archive::EntryInfo entry;
    ASSERT_EQ(reader.NextEntry(&entry), ARCHIVE_OK);
    QByteArray out;
    const void* data;
    size_t size;
    int r;
    while ((r = reader.ReadBlock(&data, &size)) == ARCHIVE_OK)
      out.append(static_cast<const char*>(data), qsizetype(size));
    EXPECT_EQ(r, ARCHIVE_EOF);
    EXPECT_TRUE(out == text);
    EXPECT_EQ(reader.NextEntry(&entry), ARCHIVE_EOF);
  }
}

TEST_F(ArchiveTest, ADamagedBlockInTheMiddleFailsTheWholeArchive) {
  // Files before, in and after the damaged block; staged, none of them may be handed over.
  WriteFile(Src("a.txt"), PseudoRandomText(3 * 1024 * 1024, 1));
  WriteFile(Src("b.txt"), PseudoRandomText(6 * 1024 * 1024, 2));
  WriteFile(Src("c.txt"), PseudoRandomText(3 * 1024 * 1024, 3));
  const QByteArray good = ReadFile(Pack("chunked.7z", {"-m0=LZMA2:d=1m:c=1m", "-mmt=2"}));
  const qsizetype middle = (good.size() - 200) / 2;
  struct Case {
    const char* label;
    QByteArray bytes;
  };
  QByteArray flipped = good, zeroed = good;
  for (int i = 0; i < 16; ++i) flipped[middle + i * 61] = char(flipped[middle + i * 61] ^ 0x5A);
  for (int i = 0; i < 4096; ++i) zeroed[middle + i] = 0;
  for (const Case& c : {Case{"bytes flipped", flipped}, Case{"a run of zeros", zeroed}}) {
    for (bool own : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (own ? ", own decoder" : ", libarchive"));
      QDir(Dest()).removeRecursively();
      QDir().mkpath(Dest());
      WriteFile(Dest("a.txt"), "old a");
      WriteFile(Work("damaged.7z"), c.bytes);
      platform::os::FileTransaction install(Dest());
      own_decoder_ = own;
      const int result = Unpack(Work("damaged.7z"), &install);
      EXPECT_EQ(used_own_decoder_, own);
      EXPECT_LT(result, 0);
      EXPECT_EQ(install.StagedCount(), 0u);
      EXPECT_EQ(ListTree(Dest()), QStringList({"a.txt"}));
      EXPECT_EQ(ReadFile(Dest("a.txt")), "old a");
    }
  }
}

}  // namespace
