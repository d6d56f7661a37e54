/*
 * Tests the file helpers that resolve names ignoring letter case, write and copy through a
 * temporary, and clean up after a killed run. Each test works in its own TempDir. Failures are
 * forced by installing a FaultyDisk through ScopedDisk, which stays in effect until the end of the
 * test. The checks look at the folder's final listing as well as at file contents, so a stray
 * temporary or a second copy under another case fails them as surely as wrong bytes do.
 */
#include "platform/os/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/os/Disk.h"
#include "platform/os/IniFile.h"
#include "platform/rtl/Exception.h"
#include "support/FaultyDisk.h"
#include "support/TempDir.h"

using namespace platform::os;
using test_support::TempDir;

namespace {

// Hidden entries are listed too, so a dot-named temporary left behind by a failed write shows up
// in the comparison; sorting by name keeps the result independent of directory order.
QStringList Entries(const TempDir& tmp) {
  return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Each path component is matched to an existing entry ignoring case; a component with no match,
// like "outra", keeps the spelling it was asked with, and so do all the components after it.
TEST(Files, NamesResolveIgnoringCaseAndNewFilesKeepTheGivenName) {
  TempDir tmp;
  tmp.write("Pasta/MODULO8.EXE", "velho");
  const struct {
    const char* asked;
    const char* resolved;
  } cases[] = {{"pasta/modulo8.exe", "Pasta/MODULO8.EXE"},
               {"PASTA/Modulo8.Exe", "Pasta/MODULO8.EXE"},
               {"Pasta/novo.exe", "Pasta/novo.exe"},
               {"outra/MODULO8.EXE", "outra/MODULO8.EXE"}};
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath(tmp.file(c.asked)), tmp.file(c.resolved)) << c.asked;
  EXPECT_TRUE(FileExists(tmp.file("PASTA/modulo8.exe")));
  // A folder is not a file: FileExists is false for it even though the name resolves.
  EXPECT_FALSE(FileExists(tmp.file("pasta")));
  EXPECT_TRUE(DirectoryExists(tmp.file("pasta")));

  // Writing under another case replaces the one file; no second copy appears.
  AtomicFileWriter w(tmp.file("pasta/modulo8.exe"));
  w.Write(QByteArray("novo"));
  w.Commit();
  EXPECT_EQ(QDir(tmp.file("Pasta")).entryList(QDir::Files), QStringList{"MODULO8.EXE"});
  EXPECT_EQ(tmp.read("Pasta/MODULO8.EXE"), "novo");
  EXPECT_TRUE(QFileInfo(tmp.file("Pasta/MODULO8.EXE")).isExecutable());
}

// Two entries differ only in case, so resolution has to choose between them.
TEST(Files, EverySpellingOfANameReachesTheSameEntryEvenWhenOneIsSpeltAsAsked) {
  TempDir tmp;
  tmp.write("KOVA.INI", "[KOVA]\nAno=2020\n");
  tmp.write("kova.ini", "[KOVA]\nAno=1999\n");
  tmp.write("pasta/a.txt", "minúscula");
  tmp.write("Pasta/a.txt", "maiúscula");
  // The first in byte order wins: upper-case letters sort before lower-case ones.
  const struct {
    const char* asked;
    const char* resolved;
  } cases[] = {{"KOVA.INI", "KOVA.INI"}, {"kova.ini", "KOVA.INI"}, {"Kova.ini", "KOVA.INI"},
               {"pasta/a.txt", "Pasta/a.txt"}, {"PASTA/A.TXT", "Pasta/a.txt"}};
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath(tmp.file(c.asked)), tmp.file(c.resolved)) << c.asked;
  // TIniFile opens its file through the same resolution, so both spellings read the 2020 value
  // from KOVA.INI.
  EXPECT_EQ(TIniFile(tmp.file("kova.ini")).ReadString("KOVA", "Ano", ""), "2020");
  EXPECT_EQ(TIniFile(tmp.file("KOVA.INI")).ReadString("KOVA", "Ano", ""), "2020");
}

TEST(Files, AFailedWriteOrRenameLeavesTheOldFileAndNoTemporary) {
  TempDir tmp;
  tmp.write("dados.bin", "anterior");
  test_support::FaultyDisk disk;
  ScopedDisk scoped(disk);
  const QByteArray big(1 << 20, 'x');

  disk.budget = 1000;  // the disk fills up in the middle of the file
  // The exception has to come out of the writer, and the listing afterwards proves that its
  // temporary was removed and the old file was left untouched.
  EXPECT_THROW(
      {
        AtomicFileWriter w(tmp.file("dados.bin"));
        w.Write(big);
        w.Commit();
      },
      platform::rtl::EOSError);
  EXPECT_EQ(tmp.read("dados.bin"), "anterior");
  EXPECT_EQ(Entries(tmp), QStringList{"dados.bin"});

  // With room to spare only the rename fails, so CopyFileAtomic must throw, create no copia.bin
  // and leave no temporary behind.
  disk.budget = 1 << 30;
  disk.fail_rename = true;
  EXPECT_THROW(CopyFileAtomic(tmp.file("dados.bin"), tmp.file("copia.bin")),
               platform::rtl::EOSError);
  EXPECT_EQ(Entries(tmp), QStringList{"dados.bin"});
}

TEST(Files, CopyKeepsTheSourceTimeAndCanRefuseToOverwrite) {
  TempDir tmp;
  tmp.write("origem.txt", "conteudo");
  // UTIME_OMIT leaves the access time alone; the modification time becomes 1600000000 s plus
  // 123456789 ns, which FileLastWriteNs must report as 1600000000 * 10^9 + 123456789.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 123456789}};
  ASSERT_EQ(CurrentDisk().SetTimes(NativePath(tmp.file("origem.txt")), times), 0);
  CopyFileAtomic(tmp.file("origem.txt"), tmp.file("copia.txt"));
  EXPECT_EQ(FileLastWriteNs(tmp.file("copia.txt")), 1600000000123456789LL);
  EXPECT_EQ(tmp.read("copia.txt"), "conteudo");

  tmp.write("existe.txt", "meu");
  // With the third argument true the copy refuses an existing target; "EXISTE.TXT" resolves to
  // existe.txt, so it throws and the file keeps "meu".
  EXPECT_THROW(CopyFileAtomic(tmp.file("origem.txt"), tmp.file("EXISTE.TXT"), true),
               platform::rtl::EOSError);
  EXPECT_EQ(tmp.read("existe.txt"), "meu");
  // RenameFile reports an existing target, even when it is spelt in another case, by returning
  // false, and it finds a source that is spelt in another case.
  EXPECT_FALSE(RenameFile(tmp.file("origem.txt"), tmp.file("Existe.txt")));
  EXPECT_TRUE(RenameFile(tmp.file("ORIGEM.TXT"), tmp.file("movido.txt")));
  EXPECT_EQ(tmp.read("movido.txt"), "conteudo");
}

TEST(Files, CopyProgressRisesToTheSourceSizeKnownFromTheStart) {
  TempDir tmp;
  // 3 * 262144 + 5 = 786437 bytes.
  const QByteArray bytes(3 * 256 * 1024 + 5, 'k');  // several buffers and a partial one
  tmp.write("origem.bin", bytes);
  std::vector<std::pair<int64_t, int64_t>> calls;
  CopyFileAtomic(tmp.file("origem.bin"), tmp.file("copia.bin"), false,
                 [&](int64_t done, int64_t total) { calls.emplace_back(done, total); });
  EXPECT_EQ(tmp.read("copia.bin"), bytes);
  ASSERT_GE(calls.size(), 2u);
  // Every call must report more bytes than the one before, with the total equal to the source size
  // from the first call on; the loop stops at the first bad call so that one fault gives one
  // message.
  for (size_t i = 0; i < calls.size(); ++i) {  // rising, the size known from the first call
    const int64_t previous = i > 0 ? calls[i - 1].first : 0;
    if (calls[i].first <= previous || calls[i].second != bytes.size()) {
      ADD_FAILURE() << "call " << i << ": " << calls[i].first << " of " << calls[i].second;
      break;
    }
  }
  EXPECT_EQ(calls.back().first, bytes.size());
}

TEST(Files, LeftoverTemporariesOfAKilledRunAreRemoved) {
  TempDir tmp;
  tmp.write(QString::fromLatin1(kTempPrefix) + "modulo.exe.0123", "meio");
  tmp.write("modulo.exe", "inteiro");
  // The count returned is the number of files removed; the file without the prefix is kept.
  EXPECT_EQ(RemoveStaleTempFiles(tmp.path()), 1);
  EXPECT_EQ(Entries(tmp), QStringList{"modulo.exe"});
}
