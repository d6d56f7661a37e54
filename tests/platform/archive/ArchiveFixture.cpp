/*
 * Sets up the fixture the archive tests share. SetUp creates src, dest and work under a fresh
 * temporary folder, and MakeModuleTree fills src. Pack runs 7zz over src into work, Unpack
 * extracts into dest through TSevenZip while recording its events, and ExpectModuleTreeUnpacked
 * compares dest with src. A test therefore calls them in that order, after setting own_decoder_ if
 * it wants libarchive, and reads used_own_decoder_ only once Unpack has returned.
 */
#include "ArchiveFixture.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

namespace archive_test {

using namespace test_support;

void ArchiveTest::SetUp() {
  // An empty relative part makes Under return the folder root itself, so all three folders exist
  // before any test body runs.
  for (const char* folder : {"src", "dest", "work"}) QDir().mkpath(Under(folder, {}));
}

QString ArchiveTest::Under(const char* folder, const QString& relative) const {
  const QString root = tmp_.file(QLatin1String(folder));
  // The '/' is added only for a non-empty relative path, so Src() has no trailing slash while
  // Src("a/b") gives "<tmp>/src/a/b".
  return relative.isEmpty() ? root : root + u'/' + relative;
}

void ArchiveTest::MakeModuleTree() {
  // The program stub becomes the file ExpectModuleTreeUnpacked compares byte for byte with
  // whatever name the program is unpacked under.
  WriteFile(Src("Modulo.exe"), FakeProgramStub(300 * 1024, 7));
  WriteFile(Src("docs/leia.txt"), QByteArray("Leia-me\r\n").repeated(50));
  // At 2600 KiB this file is larger than a progress step, so extracting it should report progress
  // more than once.
  WriteFile(Src("docs/sub/dados.bin"), PseudoRandomBytes(2600 * 1024, 8));
  WriteFile(Src("zero.dat"), {});
  WriteFile(Src("script.sh"), "#!/bin/sh\n");
  // Owner-only read, write and execute is 0700, the exact mode checked after unpacking.
  QFile::setPermissions(Src("script.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir().mkpath(Src("vazio"));
}

QString ArchiveTest::Pack(const QString& name, const QStringList& switches) {
  QStringList arguments{QStringLiteral("a"), QStringLiteral("-bd")};
  // The archive path goes before the "*" file pattern, as 7zz's add command expects.
  arguments << switches << Work(name) << QStringLiteral("*");
  Run7zz(Src(), arguments);
  return Work(name);
}

int ArchiveTest::Unpack(const QString& archive, platform::os::FileTransaction* staging) {
  platform::archive::TSevenZip zip;
  zip.SetStaging(staging);
  // Each event also records the calling thread's id, so tests can check which thread reported it.
  zip.OnPreProgress = [this](platform::rtl::TComponent*, int64_t total) {
    events_.push_back({'P', {}, total, 0, std::this_thread::get_id()});
  };
  zip.OnProgress = [this](platform::rtl::TComponent*, const QString& file, int64_t arc,
                          int64_t pos) {
    events_.push_back({'p', file, arc, pos, std::this_thread::get_id()});
  };
  zip.SetExtrBaseDir(Dest());
  zip.SetExtractOptions(platform::archive::ExtractOverwrite);
  zip.SetSZFileName(archive);
  // An empty file list means every entry is extracted.
  zip.Files().clear();
  zip.SetOwnDecoder(own_decoder_);
  const int result = zip.Extract(false);
  // This is read after Extract because it reports what the extraction just finished actually used.
  used_own_decoder_ = zip.UsedOwnDecoder();
  return result;
}

void ArchiveTest::ExpectModuleTreeUnpacked(const QString& program) {
  QStringList expected{program,     "docs/",  "docs/leia.txt", "docs/sub/", "docs/sub/dados.bin",
                       "script.sh", "vazio/", "zero.dat"};
  // The expected list is sorted so that it matches the sorted listing it is compared with; folders
  // carry a trailing '/'.
  expected.sort();
  EXPECT_EQ(ListTree(Dest()), expected);
  EXPECT_EQ(ReadFile(Dest(program)), ReadFile(Src("Modulo.exe")));
  for (const char* name : {"docs/leia.txt", "docs/sub/dados.bin", "zero.dat"})
    EXPECT_EQ(ReadFile(Dest(name)), ReadFile(Src(name))) << name;
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(Dest(program)).constData(), &st), 0);
  // Masking with 0111 requires all three execute bits, not only the owner's.
  EXPECT_EQ(st.st_mode & 0111, 0111u) << "a program must be executable";
  ASSERT_EQ(::stat(QFile::encodeName(Dest("script.sh")).constData(), &st), 0);
  // Masking with 0777 and expecting exactly 0700 shows that the stored rights were applied, not a
  // default mode.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "stored Unix rights are kept";
}

}  // namespace archive_test
