/*
 * Exercises TSevenZip through the ArchiveTest fixture: Pack builds an archive from the source
 * tree, Unpack extracts it into the destination, and each test then checks the recorded progress
 * events, the decoder flag and the resulting tree. The cases cover solid and non-solid archives
 * under both decoders, finding 7z data behind program stubs, damaged and truncated archives, test
 * mode, selection options, locale, memory use, many files, an aborting handler and creation of the
 * component. Where files are replaced, each file must hold either its old content or the whole new
 * content.
 */
#include "platform/archive/SevenZip.h"

#include <archive.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <locale.h>
#include <QDir>
#include <QFile>

#include "ArchiveFixture.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/rtl/Exception.h"

using namespace test_support;
using archive_test::ArchiveTest;
using platform::archive::kNotAnArchive;
using platform::archive::TSevenZip;

namespace {

// Solid or not, decoded by libarchive or by the own decoder.
class SolidOrNot : public ArchiveTest,
                   public testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(SolidOrNot, UnpacksFoldersAndReplacesExistingFilesWhateverTheirCase) {
  MakeModuleTree();
  const QString archive = Pack("Modulo.7z", {QString::fromLatin1(std::get<0>(GetParam()))});
  // The existing files differ from the archive's names only in letter case, so unpacking must find
  // and replace them rather than add a second file beside them.
  WriteFile(Dest("MODULO.EXE"), "old program");
  WriteFile(Dest("docs/leia.txt"), "old text");

  // The fixture flag chooses the decoder before Unpack, and used_own_decoder_ reports which one
  // ran, so a quiet switch to the other decoder fails the check.
  own_decoder_ = std::get<1>(GetParam());
  ASSERT_EQ(Unpack(archive), 0);
  EXPECT_EQ(used_own_decoder_, own_decoder_);

  // The existing program keeps its name on disk and gets the new content.
  ExpectModuleTreeUnpacked("MODULO.EXE");
}

// Combine yields four runs: -ms=on and -ms=off, each decoded with own_decoder_ false and true.
INSTANTIATE_TEST_SUITE_P(Archives, SolidOrNot,
                         testing::Combine(testing::Values("-ms=on", "-ms=off"), testing::Bool()));

TEST_F(ArchiveTest, EventsComeInOrderOnTheCallingThreadAndEndAtTheTotal) {
  MakeModuleTree();
  const QString archive = Pack("Modulo.7z");
  ASSERT_EQ(Unpack(archive), 0);

  // This is the sum of the tree's file sizes, 307,200 + 450 + 2,662,400 + 10 = 2,970,060 bytes.
  // The first event must announce it and the last must reach it.
  const int64_t total = 300 * 1024 + 50 * 9 + 2600 * 1024 + 10;
  ASSERT_GE(events_.size(), 4u);
  EXPECT_EQ(events_.front().kind, 'P');
  EXPECT_EQ(events_.front().arc, total);
  int64_t previous = 0;
  for (size_t i = 1; i < events_.size(); ++i) {
    const auto& e = events_[i];
    EXPECT_EQ(e.kind, 'p');
    // Handlers must run on the thread that called Unpack.
    EXPECT_EQ(e.thread, std::this_thread::get_id());
    EXPECT_GE(e.arc, previous) << "positions never go back";
    // file_pos is the offset inside the current file, so it must not pass the running archive
    // position.
    EXPECT_LE(e.file_pos, e.arc);
    EXPECT_TRUE(e.file.startsWith(Dest() + u'/')) << e.file.toStdString();
    previous = e.arc;
  }
  EXPECT_EQ(events_.back().arc, total);
  // The large file is reported while it is written, not only once at its end.
  int steps_in_large_file = 0;
  // Two or more events naming the large file show that it is reported while it is being written.
  // One of those events must carry its full 2,662,400 bytes.
  for (const auto& e : events_) steps_in_large_file += e.file == Dest("docs/sub/dados.bin");
  EXPECT_GE(steps_in_large_file, 2);
  EXPECT_TRUE(std::any_of(events_.begin(), events_.end(), [&](const auto& e) {
    return e.file == Dest("docs/sub/dados.bin") && e.file_pos == 2600 * 1024;
  }));
}

// An empty source tree still packs into an archive file. Unpacking it sends only the start event,
// with a total of 0, and creates nothing.
TEST_F(ArchiveTest, EmptyArchiveUnpacksNothingWithATotalOfZero) {
  const QString archive = Pack("vazio.7z");
  ASSERT_TRUE(QFile::exists(archive));
  EXPECT_EQ(Unpack(archive), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, 'P');
  EXPECT_EQ(events_[0].arc, 0);
  EXPECT_TRUE(ListTree(Dest()).isEmpty());
}

// Files that are or are not 7z archives, by content and by name.
struct OpenCase {
  const char* label;
  const char* name;                               // the file given to the component
  std::function<QByteArray(ArchiveTest&)> bytes;  // its content; null: the file is missing
  // If this is false, Unpack must return kNotAnArchive, write nothing and send no event.
  bool unpacks;
};

// Lets gtest print a case by its label.
void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << c.label;
}

class OpenTest : public ArchiveTest, public testing::WithParamInterface<OpenCase> {};

// Packs one program-like Modulo.exe into a plain 7z archive and returns the archive's bytes. The
// source file it writes is what the successful cases compare against.
QByteArray SevenZipBytes(ArchiveTest& t) {
  WriteFile(t.Src("Modulo.exe"), FakeProgramStub(64 * 1024, 3));
  return ReadFile(t.Pack("plain.7z"));
}

// Puts stub_size bytes of fake program in front of plain 7z bytes, which is the shape of a
// self-extracting program.
QByteArray StubFollowedByArchive(ArchiveTest& t, int stub_size) {
  return FakeProgramStub(stub_size, 11) + SevenZipBytes(t);
}

TEST_P(OpenTest, OpensOnly7zDataAndSelfExtractingPrograms) {
  const OpenCase& c = GetParam();
  const QString path = Work(QString::fromLatin1(c.name));
  if (c.bytes) WriteFile(path, c.bytes(*this));
  // Gives every case a source Modulo.exe, including cases whose builder writes none.
  if (!QFile::exists(Src("Modulo.exe"))) WriteFile(Src("Modulo.exe"), "x");

  const int result = Unpack(path);
  if (c.unpacks) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(Dest("Modulo.exe")), ReadFile(Src("Modulo.exe")));
  } else {
    EXPECT_EQ(result, kNotAnArchive);
    EXPECT_TRUE(ListTree(Dest()).isEmpty());
    EXPECT_TRUE(events_.empty());
  }
}

// Together the cases show the rules. 7z data opens under any name and zip data never does. 7z data
// behind a stub opens only from a name ending in .exe, in any case. The stub must also be short
// enough: 3 MB + 5 bytes is passed over, but 8 MB + 1 is not.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenTest,
    testing::Values(
        OpenCase{"SevenZipNamedZip", "Modulo.zip", SevenZipBytes, true},
        OpenCase{"RealZipNamedZip", "Modulo.zip",
                 [](ArchiveTest& t) {
                   WriteFile(t.Src("Modulo.exe"), "program");
                   return ReadFile(t.Pack("real.zip", {"-tzip"}));
                 },
                 false},
        OpenCase{"Missing", "nada.7z", nullptr, false},
        OpenCase{"TextFile", "texto.7z", [](ArchiveTest&) { return QByteArray("7z? no"); }, false},
        OpenCase{"ProgramThatIsNoArchive", "Setup.exe",
                 [](ArchiveTest&) { return FakeProgramStub(700 * 1024); }, false},
        OpenCase{"PlainArchiveNamedExe", "Plain.exe", SevenZipBytes, true},
        OpenCase{"SelfExtractingBy7Zip", "Modulo.exe",
                 [](ArchiveTest& t) {
                   WriteFile(t.Src("Modulo.exe"), FakeProgramStub(64 * 1024, 3));
                   // -sfx with the console stub builds a real self-extracting program.
                   return ReadFile(t.Pack("sfx.exe", {"-sfx" + ConsoleSfxStub()}));
                 },
                 true},
        OpenCase{"SelfExtractingUpperCaseName", "MODULO.EXE",
                 [](ArchiveTest& t) { return ReadFile(ConsoleSfxStub()) + SevenZipBytes(t); },
                 true},
        OpenCase{"Stub100K", "a.exe",
                 [](ArchiveTest& t) { return StubFollowedByArchive(t, 100 * 1024); }, true},
        OpenCase{"Stub600K", "b.exe",
                 [](ArchiveTest& t) { return StubFollowedByArchive(t, 600 * 1024 + 13); }, true},
        OpenCase{"Stub3M", "c.exe",
                 [](ArchiveTest& t) { return StubFollowedByArchive(t, 3 * 1024 * 1024 + 5); },
                 true},
        OpenCase{"StubWithDecoySignature", "d.exe",
                 [](ArchiveTest& t) {
                   QByteArray stub = FakeProgramStub(200 * 1024);
                   // Plants a six-byte decoy at offset 1000 inside the stub. The search must pass
                   // over it and still find the archive behind the stub.
                   stub.replace(1000, 6, QByteArray("7z\xBC\xAF\x27\x1C", 6));
                   return stub + SevenZipBytes(t);
                 },
                 true},
        OpenCase{"StubBeyond8M", "e.exe",
                 [](ArchiveTest& t) { return StubFollowedByArchive(t, 8 * 1024 * 1024 + 1); },
                 false},
        OpenCase{"SelfExtractingNotNamedExe", "Modulo.bin",
                 [](ArchiveTest& t) { return StubFollowedByArchive(t, 100 * 1024); }, false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return info.param.label; });

class DecodedBy : public ArchiveTest, public testing::WithParamInterface<bool> {};

TEST_P(DecodedBy, DamagedArchivesLeaveOldOrWholeFilesOnly) {
  own_decoder_ = GetParam();
  // Stored, non-solid: each file is its own stream, so damage hits one file only.
  WriteFile(Src("a.bin"), PseudoRandomBytes(400 * 1024, 21));
  WriteFile(Src("b.bin"), PseudoRandomBytes(400 * 1024, 22));
  // -mx0 stores the data uncompressed and -ms=off keeps one stream per file, so each file's bytes
  // sit at fixed offsets after the 32-byte start header.
  const QByteArray good = ReadFile(Pack("good.7z", {"-mx0", "-ms=off"}));
  struct Case {
    const char* label;
    QByteArray bytes;
    int expected;  // 0: any non-zero result
  };
  QByteArray flipped = good;
  // 32 + 614,400 = 614,432. That is past a.bin's 409,600 stored bytes, so the flip lands inside
  // b.bin's span of 409,632 to 819,231.
  flipped[32 + 600 * 1024] = char(flipped[32 + 600 * 1024] ^ 0x55);  // inside b.bin's data
  const QByteArray lzma = ReadFile(Pack("lzma.7z", {"-mx5"}));
  QByteArray lzma_flipped = lzma;
  // Flips 64 bytes spaced 97 apart, from offset 4096 to 10,207, across the compressed stream.
  for (int i = 0; i < 64; ++i)
    lzma_flipped[4096 + i * 97] = char(lzma_flipped[4096 + i * 97] ^ 0xA5);
  // Only the CRC case has a fixed result. The 500 KB cut ends inside b.bin's data, size − 20 cuts
  // into the header at the end, and 32 bytes leave only the start header.
  const Case cases[] = {
      {"crc error", flipped, ARCHIVE_WARN},
      {"damaged compressed data", lzma_flipped, 0},
      {"cut in its data", good.left(500 * 1024), 0},
      {"cut in its header", good.left(good.size() - 20), 0},
      {"start header only", good.left(32), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Dest()).removeRecursively();
    WriteFile(Dest("a.bin"), "old a");
    WriteFile(Dest("b.bin"), "old b");
    WriteFile(Work("damaged.7z"), c.bytes);
    const int result = Unpack(Work("damaged.7z"));
    if (c.expected) {
      EXPECT_EQ(result, c.expected);
    }
    EXPECT_NE(result, 0);
    // Exactly the two files must remain, with no leftover temporary or partial file.
    EXPECT_EQ(ListTree(Dest()), QStringList({"a.bin", "b.bin"}));
    for (const char* name : {"a.bin", "b.bin"}) {
      const QByteArray now = ReadFile(Dest(name));
      // QByteArray(name, 1) takes the first letter, so the old text is "old a" or "old b". Any
      // other content would be a partial file.
      EXPECT_TRUE(now == ReadFile(Src(name)) || now == "old " + QByteArray(name, 1)) << name;
    }
  }
  // The undamaged file of the CRC case came out whole; the damaged one kept its old content.
  WriteFile(Dest("a.bin"), "old a");
  WriteFile(Dest("b.bin"), "old b");
  WriteFile(Work("damaged.7z"), flipped);
  // The result is ignored here; only the decoder used and the two contents are checked.
  Unpack(Work("damaged.7z"));
  EXPECT_EQ(used_own_decoder_, own_decoder_);
  EXPECT_EQ(ReadFile(Dest("a.bin")), ReadFile(Src("a.bin")));
  EXPECT_EQ(ReadFile(Dest("b.bin")), "old b");
}

INSTANTIATE_TEST_SUITE_P(Ways, DecodedBy, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "OwnDecoder" : "Libarchive";
                         });

TEST_F(ArchiveTest, TestModeChecksWithoutWriting) {
  MakeModuleTree();
  const QString archive = Pack("Modulo.7z", {"-mx0"});
  TSevenZip zip;
  zip.SetExtrBaseDir(Dest());
  zip.SetSZFileName(archive);
  // Extract(true) only tests the archive, so the destination must stay empty both when the archive
  // is good and when one bit is flipped at offset 32 + 204,800.
  EXPECT_EQ(zip.Extract(true), 0);
  EXPECT_TRUE(ListTree(Dest()).isEmpty());

  QByteArray bytes = ReadFile(archive);
  bytes[32 + 200 * 1024] = char(bytes[32 + 200 * 1024] ^ 1);
  WriteFile(archive, bytes);
  EXPECT_NE(zip.Extract(true), 0);
  EXPECT_TRUE(ListTree(Dest()).isEmpty());
}

TEST_F(ArchiveTest, OptionsSelectFilesDropFoldersAndKeepExistingFiles) {
  MakeModuleTree();
  const QString archive = Pack("Modulo.7z");
  WriteFile(Dest("leia.txt"), "kept");
  TSevenZip zip;
  zip.SetExtrBaseDir(Dest());
  zip.SetSZFileName(archive);
  // ExtractNoPath writes each selected file straight into the base directory, dropping its
  // folders.
  zip.SetExtractOptions(platform::archive::ExtractNoPath);
  // Both names must match entries despite the backslash and the upper-case folder name.
  zip.Files() << "DOCS\\leia.txt"
              << "docs/sub/dados.bin";
  EXPECT_EQ(zip.Extract(false), 0);
  EXPECT_EQ(ListTree(Dest()), QStringList({"dados.bin", "leia.txt"}));
  // The existing leia.txt is kept because ExtractOverwrite is not set.
  EXPECT_EQ(ReadFile(Dest("leia.txt")), "kept");
  EXPECT_EQ(ReadFile(Dest("dados.bin")), ReadFile(Src("docs/sub/dados.bin")));
}

TEST_F(ArchiveTest, AccentedNamesSurviveAPlainCLocale) {
  const QString name = QString::fromUtf8("Relatório de Ação.exe");
  WriteFile(Src(name), "conteúdo");
  const QString archive = Pack("acentos.7z");
  // The string setlocale returns can be overwritten by its next call, so it is copied before
  // switching to C and restored right after Unpack.
  const std::string previous = ::setlocale(LC_ALL, nullptr);
  ::setlocale(LC_ALL, "C");
  const int result = Unpack(archive);
  ::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ListTree(Dest()), QStringList({name}));
}

TEST_F(ArchiveTest, LargeFilesStreamThroughFixedMemory) {
  // 256 MB of zeros packs into a small archive; unpacking must not hold it in memory.
  QFile big(Src("grande.bin"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Resizing the empty file fills it with 256 MB of zero bytes, which -mx1 packs into a small
  // archive.
  ASSERT_TRUE(big.resize(256LL * 1024 * 1024));
  big.close();
  const QString archive = Pack("grande.7z", {"-mx1"});
  QFile::remove(Src("grande.bin"));
  struct rusage before, after;
  ::getrusage(RUSAGE_SELF, &before);
  ASSERT_EQ(Unpack(archive), 0);
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(QFileInfo(Dest("grande.bin")).size(), 256LL * 1024 * 1024);
  // On Linux ru_maxrss is in kilobytes, so the peak may grow by less than 65,536 KB, a quarter of
  // the unpacked size.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by KB";
}

TEST_F(ArchiveTest, ManyFilesAreAllCommitted) {
  // More files than several commit groups hold, in folders, some larger than a read buffer.
  QStringList expected;
  for (int i = 0; i < 700; ++i) {
    const QString name = QStringLiteral("pasta%1/arquivo%2.dat").arg(i % 7).arg(i);
    // Every 100th file (0, 100 … 600, seven in all) gets 1,331,200 pseudo-random bytes; the others
    // hold their index as text. The files are spread over pasta0 to pasta6 by i % 7.
    WriteFile(Src(name), i % 100 == 0 ? PseudoRandomBytes(1300 * 1024, i) : QByteArray::number(i));
    expected << name;
  }
  // ListTree names folders with a trailing slash, so the seven folders are added to the expected
  // list.
  for (int i = 0; i < 7; ++i) expected << QStringLiteral("pasta%1/").arg(i);
  expected.sort();
  const QString archive = Pack("muitos.7z");
  ASSERT_EQ(Unpack(archive), 0);
  EXPECT_EQ(ListTree(Dest()), expected);
  // Checks eight samples, i = 0, 99 … 693, of which only file 0 is a large one.
  for (int i = 0; i < 700; i += 99) {
    const QString name = QStringLiteral("pasta%1/arquivo%2.dat").arg(i % 7).arg(i);
    EXPECT_EQ(ReadFile(Dest(name)), ReadFile(Src(name))) << name.toStdString();
  }
}

TEST_F(ArchiveTest, AFailingHandlerStopsTheUnpackingAndLeavesOnlyWholeFiles) {
  MakeModuleTree();
  const QString archive = Pack("Modulo.7z");
  TSevenZip zip;
  int steps = 0;
  // The second progress event throws EAbort, and Extract must pass the exception on to the caller.
  zip.OnProgress = [&](platform::rtl::TComponent*, const QString&, int64_t, int64_t) {
    if (++steps == 2) throw platform::rtl::EAbort(QStringLiteral("parou"));
  };
  zip.SetExtrBaseDir(Dest());
  zip.SetExtractOptions(platform::archive::ExtractOverwrite);
  zip.SetSZFileName(archive);
  EXPECT_THROW(zip.Extract(false), platform::rtl::EAbort);
  for (const QString& name : ListTree(Dest())) {
    EXPECT_FALSE(name.contains(".kova-tmp-")) << name.toStdString();
    if (!name.endsWith(u'/')) {
      EXPECT_EQ(ReadFile(Dest(name)), ReadFile(Src(name))) << name.toStdString();
    }
  }
  // The component is usable again afterwards.
  zip.OnProgress = nullptr;
  EXPECT_EQ(zip.Extract(false), 0);
  ExpectModuleTreeUnpacked();
}

// A format-support hook that returns ARCHIVE_FATAL, so creating the component cannot enable 7z
// reading.
int NoSevenZip(struct archive*) {
  return ARCHIVE_FATAL;
}

TEST(SevenZipCreation, FailsWithTheLibraryMessageWhen7zCannotBeRead) {
  // Creation succeeds with the default support; with the hook set, the constructor must throw.
  EXPECT_NO_THROW(TSevenZip());
  platform::archive::SetFormatSupportForTesting(&NoSevenZip);
  try {
    TSevenZip zip;
    ADD_FAILURE() << "created without 7z support";
  } catch (const platform::rtl::Exception& e) {
    EXPECT_EQ(e.Message(),
              "Could not load CreateObject function from 7za.dll\r\nPerhaps 7za.dll not found");
  }
  // Clears the hook so later tests create components normally.
  platform::archive::SetFormatSupportForTesting(nullptr);
}

TEST(SevenZipCreation, DestinationGetsATrailingSeparator) {
  TSevenZip zip;
  // A separator is appended only when missing, so a path already ending in one stays as it is.
  zip.SetExtrBaseDir("/tmp/x");
  EXPECT_EQ(zip.ExtrBaseDir(), "/tmp/x/");
  zip.SetExtrBaseDir("/tmp/y/");
  EXPECT_EQ(zip.ExtrBaseDir(), "/tmp/y/");
}

}  // namespace
