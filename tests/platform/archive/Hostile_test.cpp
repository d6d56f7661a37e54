// Archives that try to write outside the destination, and a disk that fills up.
#include <archive.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "ArchiveFixture.h"
#include "platform/os/Disk.h"

using namespace test_support;
using archive_test::ArchiveTest;

namespace {

class HostileTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    QDir().mkpath(tmp_.file("outside"));
    WriteFile(tmp_.file("outside/keep.txt"), "outside");
    WriteFile(Src("ok.txt"), "good entry");
  }
  // Everything in the scratch folder that is neither the sources, the archives nor dest/.
  QStringList Outside() const {
    QStringList names = ListTree(tmp_.path());
    names.removeIf([](const QString& n) {
      return n.startsWith("src/") || n.startsWith("work/") || n.startsWith("dest/");
    });
    return names;
  }
  // Packs ok.txt and `names` (paths as 7zz is given them, kept as they are) from src/.
  QString PackAsGiven(const QStringList& names, const QStringList& switches = {}) {
    QStringList arguments{"a", "-bd", "-spf"};
    arguments << switches << Work("hostile.7z") << "ok.txt" << names;
    Run7zz(Src(), arguments);
    return Work("hostile.7z");
  }
};

TEST_F(HostileTest, EntriesThatLeaveTheDestinationAreSkipped) {
  // Each name is packed as it stands; dest/ is src/'s sibling, so "../x" from src/ is
  // "../x" from dest/ too.
  WriteFile(tmp_.file("evil.txt"), "evil");
  WriteFile(Src("..\\evil2.txt"), "evil");  // a Windows separator in a Linux name
  WriteFile(Src("C:\\evil3.txt"), "evil");
  QDir().mkpath(Src("sub"));
  const QStringList names{"../evil.txt", "sub/../../evil.txt", tmp_.file("outside/abs.txt"),
                          "..\\evil2.txt", "C:\\evil3.txt"};
  WriteFile(tmp_.file("outside/abs.txt"), "abs");
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QDir(Dest()).removeRecursively();
    QFile::remove(Work("hostile.7z"));
    const QString archive = PackAsGiven({name});
    // The evil files are gone from where they were packed, so anything there afterwards came
    // from unpacking.
    QFile::remove(tmp_.file("evil.txt"));
    QFile::remove(tmp_.file("outside/abs.txt"));
    const QStringList before = Outside();

    EXPECT_EQ(Unpack(archive), ARCHIVE_FAILED);
    EXPECT_EQ(Outside(), before);
    EXPECT_EQ(ListTree(Dest()), QStringList({"ok.txt"}));
    WriteFile(tmp_.file("evil.txt"), "evil");
    WriteFile(tmp_.file("outside/abs.txt"), "abs");
  }
}

TEST_F(HostileTest, LinksAreNeitherMadeNorFollowed) {
  // A link entry pointing outside, and a folder of dest/ that is a link to outside/.
  ASSERT_EQ(::symlink("../outside/keep.txt", QFile::encodeName(Src("lnk")).constData()), 0);
  WriteFile(Src("sub/evil.txt"), "through a link");
  WriteFile(Src("SUB2/evil.txt"), "through a link, other case");
  const QString archive = PackAsGiven({"lnk", "sub/evil.txt", "SUB2/evil.txt"}, {"-snl"});
  QDir().mkpath(Dest());
  ASSERT_EQ(::symlink(QFile::encodeName(tmp_.file("outside")).constData(),
                      QFile::encodeName(Dest("sub")).constData()),
            0);
  ASSERT_EQ(::symlink(QFile::encodeName(tmp_.file("outside")).constData(),
                      QFile::encodeName(Dest("sub2")).constData()),
            0);
  const QStringList before = Outside();

  EXPECT_EQ(Unpack(archive), ARCHIVE_FAILED);
  EXPECT_EQ(Outside(), before);
  EXPECT_EQ(ReadFile(tmp_.file("outside/keep.txt")), "outside");
  EXPECT_EQ(ListTree(Dest()), QStringList({"ok.txt", "sub", "sub2"}));
  EXPECT_FALSE(QFileInfo(Dest("lnk")).exists());
}

TEST_F(HostileTest, AFileReplacesALinkInsteadOfWritingThroughIt) {
  const QString archive = PackAsGiven({});
  QDir().mkpath(Dest());
  ASSERT_EQ(::symlink(QFile::encodeName(tmp_.file("outside/keep.txt")).constData(),
                      QFile::encodeName(Dest("OK.TXT")).constData()),
            0);
  EXPECT_EQ(Unpack(archive), 0);
  EXPECT_EQ(ReadFile(tmp_.file("outside/keep.txt")), "outside");
  EXPECT_FALSE(QFileInfo(Dest("OK.TXT")).isSymLink());
  EXPECT_EQ(ReadFile(Dest("OK.TXT")), "good entry");
}

// A disk that fills up once `room` bytes have been written.
class FullDisk : public platform::os::Disk {
 public:
  explicit FullDisk(ssize_t room) : room_(room) {}
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    if (ssize_t(size) > room_) {
      errno = ENOSPC;
      return -1;
    }
    room_ -= ssize_t(size);
    return Disk::Write(fd, buffer, size);
  }

 private:
  ssize_t room_;
};

TEST_F(HostileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  WriteFile(Src("a.bin"), PseudoRandomBytes(300 * 1024, 1));
  WriteFile(Src("b.bin"), PseudoRandomBytes(300 * 1024, 2));
  const QString archive = PackAsGiven({"a.bin", "b.bin"});
  WriteFile(Dest("a.bin"), "old a");
  WriteFile(Dest("b.bin"), "old b");
  FullDisk disk(400 * 1024);
  int result;
  {
    platform::os::ScopedDisk scoped(disk);
    result = Unpack(archive);
  }
  EXPECT_EQ(result, ARCHIVE_FAILED);
  EXPECT_EQ(ListTree(Dest()), QStringList({"a.bin", "b.bin", "ok.txt"}));
  const bool a_new = ReadFile(Dest("a.bin")) == ReadFile(Src("a.bin"));
  const bool b_new = ReadFile(Dest("b.bin")) == ReadFile(Src("b.bin"));
  EXPECT_TRUE(a_new || ReadFile(Dest("a.bin")) == "old a");
  EXPECT_TRUE(b_new || ReadFile(Dest("b.bin")) == "old b");
  EXPECT_FALSE(a_new && b_new) << "600 KB cannot fit in 400 KB";
}

}  // namespace
