// Unpacking staged into a transaction: the destination does not change until the commit, and
// an archive that cannot be taken whole leaves nothing behind, not even a temporary file.
#include <archive.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "ArchiveFixture.h"
#include "platform/os/Disk.h"
#include "platform/os/FileTransaction.h"
#include "support/FaultyDisk.h"

using namespace test_support;
using archive_test::ArchiveTest;
using platform::os::FileTransaction;

TEST_F(ArchiveTest, StagedUnpackingChangesNothingUntilTheCommit) {
  MakeModuleTree();
  const QString archive = Pack("Modulo.7z");
  WriteFile(Dest("MODULO.EXE"), "programa velho");
  WriteFile(Dest("docs/leia.txt"), "velho");
  FileTransaction install(Dest());

  ASSERT_EQ(Unpack(archive, &install), 0);
  EXPECT_EQ(install.StagedCount(), 5u);
  EXPECT_EQ(ReadFile(Dest("MODULO.EXE")), "programa velho");
  EXPECT_EQ(ReadFile(Dest("docs/leia.txt")), "velho");
  EXPECT_FALSE(QFile::exists(Dest("zero.dat")));
  // The events are those of a plain unpacking: a start, and an end at the full total.
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_.front().kind, 'P');
  EXPECT_EQ(events_.back().arc, events_.front().arc);

  ASSERT_TRUE(install.Commit());
  ExpectModuleTreeUnpacked("MODULO.EXE");  // the tree exactly: no temporary file, no journal
}

TEST_F(ArchiveTest, AnArchiveThatCannotBeTakenWholeLeavesTheDestinationAsItWas) {
  WriteFile(Src("a.bin"), PseudoRandomBytes(400 * 1024, 21));
  WriteFile(Src("pasta/b.bin"), PseudoRandomBytes(400 * 1024, 22));
  ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(Src("elo")).constData()), 0);
  const auto pack = [this](const QString& name, const QStringList& switches,
                           const QStringList& names) {
    Run7zz(Src(), QStringList{"a", "-bd"} + switches + QStringList{Work(name)} + names);
    return Work(name);
  };
  const QString plain = pack("plain.7z", {"-mx0", "-ms=off"}, {"a.bin", "pasta"});
  QByteArray flipped = ReadFile(plain);
  flipped[32 + 600 * 1024] = char(flipped[32 + 600 * 1024] ^ 0x55);  // in pasta/b.bin's data
  WriteFile(Work("crc.7z"), flipped);

  struct Case {
    const char* label;
    QString archive;
    std::function<void()> prepare = [] {};
    ssize_t disk_room = std::numeric_limits<ssize_t>::max();
  } cases[] = {
      {"a zip archive", pack("real.zip", {"-tzip"}, {"a.bin", "pasta"})},
      {"a crc error in the last file", Work("crc.7z")},
      {"cut short", [&] {
         WriteFile(Work("cut.7z"), ReadFile(plain).left(700 * 1024));
         return Work("cut.7z");
       }()},
      {"encrypted", pack("secret.7z", {"-pSegredo"}, {"a.bin", "pasta"})},
      {"a link entry", pack("link.7z", {"-snl"}, {"a.bin", "pasta", "elo"})},
      {"a folder where a file goes", plain,
       [this] {
         QFile::remove(Dest("a.bin"));
         QDir().mkpath(Dest("A.BIN"));
       }},
      {"the disk fills", plain, [] {}, 600 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Dest()).removeRecursively();
    WriteFile(Dest("a.bin"), "old a");
    c.prepare();
    const QStringList before = ListTree(Dest());
    FileTransaction install(Dest());
    FaultyDisk disk(c.disk_room);
    {
      platform::os::ScopedDisk scoped(disk);
      EXPECT_NE(Unpack(c.archive, &install), 0);
    }
    EXPECT_EQ(install.StagedCount(), 0u);
    install.Discard();  // takes away the folders it made for the files
    EXPECT_EQ(ListTree(Dest()), before);
    if (QFileInfo(Dest("a.bin")).isFile()) {
      EXPECT_EQ(ReadFile(Dest("a.bin")), "old a");
    }
  }
}
