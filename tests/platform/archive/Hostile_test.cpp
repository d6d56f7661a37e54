// Archives that try to write outside the destination, and a disk that fills up.
#include <archive.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <functional>

#include "ArchiveFixture.h"
#include "platform/os/Disk.h"
#include "platform/os/FileTransaction.h"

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

// A disk that fails one kind of call: writes once `room` bytes are used, every flush, or
// the rename onto a target whose name ends in `rename_target`.
class FaultyDisk : public platform::os::Disk {
 public:
  ssize_t room = -1;
  bool fail_flush = false;
  QByteArray rename_target;

  ssize_t Write(int fd, const void* buffer, size_t size) override {
    if (room >= 0 && ssize_t(size) > room) return Fail(ENOSPC);
    if (room >= 0) room -= ssize_t(size);
    return Disk::Write(fd, buffer, size);
  }
  int Fsync(int fd) override { return fail_flush ? Fail(EIO) : Disk::Fsync(fd); }
  int Rename(const QByteArray& from, const QByteArray& to) override {
    if (!rename_target.isEmpty() && to.endsWith(rename_target)) return Fail(EIO);
    return Disk::Rename(from, to);
  }

 private:
  static int Fail(int error) {
    errno = error;
    return -1;
  }
};

TEST_F(HostileTest, AFailingDiskLeavesOldOrWholeFilesAndNoTemporaryFile) {
  WriteFile(Src("a.bin"), PseudoRandomBytes(300 * 1024, 1));
  WriteFile(Src("b.bin"), PseudoRandomBytes(300 * 1024, 2));
  const QString archive = PackAsGiven({"a.bin", "b.bin"});
  struct Case {
    const char* label;
    std::function<void(FaultyDisk&)> fault;
    QStringList expected_tree;
    bool any_new;  // whether a.bin or b.bin may be new; false: both keep their old content
  } cases[] = {
      {"disk full while writing",
       [](FaultyDisk& d) { d.room = 400 * 1024; },
       {"a.bin", "b.bin", "ok.txt"},
       true},
      {"flush fails", [](FaultyDisk& d) { d.fail_flush = true; }, {"a.bin", "b.bin"}, false},
      {"rename of b.bin fails",
       [](FaultyDisk& d) { d.rename_target = "/b.bin"; },
       {"a.bin", "b.bin", "ok.txt"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Dest()).removeRecursively();
    WriteFile(Dest("a.bin"), "old a");
    WriteFile(Dest("b.bin"), "old b");
    FaultyDisk disk;
    c.fault(disk);
    int result;
    {
      platform::os::ScopedDisk scoped(disk);
      result = Unpack(archive);
    }
    EXPECT_EQ(result, ARCHIVE_FAILED);
    EXPECT_EQ(ListTree(Dest()), c.expected_tree);
    const bool a_new = ReadFile(Dest("a.bin")) == ReadFile(Src("a.bin"));
    const bool b_new = ReadFile(Dest("b.bin")) == ReadFile(Src("b.bin"));
    EXPECT_TRUE(a_new || ReadFile(Dest("a.bin")) == "old a");
    EXPECT_TRUE(b_new || ReadFile(Dest("b.bin")) == "old b");
    EXPECT_FALSE(a_new && b_new);
    if (!c.any_new) {
      EXPECT_FALSE(a_new || b_new);
    }
  }
  // The rename that failed was b.bin's only: a.bin came out whole.
  EXPECT_EQ(ReadFile(Dest("a.bin")), ReadFile(Src("a.bin")));
}

TEST_F(HostileTest, MutatedArchivesGiveWholeFilesOrNone) {
  // Seeded random damage (flipped bytes anywhere, or a cut) to a small solid archive with a
  // folder: whatever the result, only whole files come out, and only inside dest/.
  WriteFile(Src("a.bin"), PseudoRandomBytes(150 * 1024, 31));
  WriteFile(Src("pasta/b.txt"), QByteArray("texto ").repeated(5000));
  WriteFile(Src("c.exe"), FakeProgramStub(40 * 1024, 32));
  const QByteArray good = ReadFile(PackAsGiven({"a.bin", "pasta", "c.exe"}));
  const QStringList before = Outside();
  QRandomGenerator random(20240601);
  for (int round = 0; round < 150; ++round) {
    QByteArray bytes = good;
    if (round % 5 == 4) {
      bytes.truncate(int(random.bounded(good.size())));
    } else {
      for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips) {
        const int at = int(random.bounded(good.size()));
        bytes[at] = char(bytes[at] ^ (1 + random.bounded(255)));
      }
    }
    QDir(Dest()).removeRecursively();
    WriteFile(Work("mutated.7z"), bytes);
    const int result = Unpack(Work("mutated.7z"));
    if (bytes == good) continue;
    for (const QString& name : ListTree(Dest())) {
      if (name.endsWith(u'/')) continue;
      EXPECT_EQ(ReadFile(Dest(name)), ReadFile(Src(name)))
          << "round " << round << " result " << result << " " << name.toStdString();
    }
  }
  EXPECT_EQ(Outside(), before);
}

}  // namespace

TEST_F(HostileTest, NamesWithControlCharactersAreRefusedAndLongOnesWrittenWhole) {
  for (const char* name : {"linha\nnova.txt", "esc\x1b.txt", "sino\a.txt", "del\x7f.txt"}) {
    SCOPED_TRACE(QByteArray(name).toPercentEncoding().constData());
    QDir(Dest()).removeRecursively();
    QFile::remove(Work("hostile.7z"));
    WriteFile(Src(name), "controle");
    const QString archive = PackAsGiven({name});
    EXPECT_EQ(Unpack(archive), ARCHIVE_FAILED);
    EXPECT_EQ(ListTree(Dest()), QStringList({"ok.txt"}));
    QFile::remove(Src(name));
  }

  // The longest names a folder can hold: their temporary names must fit too.
  const QString longest = QString(251, u'a') + ".txt";
  WriteFile(Src(longest), "longo");
  QDir(Dest()).removeRecursively();
  QFile::remove(Work("hostile.7z"));
  platform::os::FileTransaction staged(Dest());
  EXPECT_EQ(Unpack(PackAsGiven({longest}), &staged), ARCHIVE_OK);
  staged.Commit();
  EXPECT_EQ(ReadFile(Dest(longest)), "longo");
}

TEST_F(HostileTest, OneArchiveGivesOneFilePerNameWhateverItsLetterCase) {
  WriteFile(Src("PLUGIN.DLL"), "primeiro");
  WriteFile(Src("plugin.dll"), "segundo");
  const QString archive = PackAsGiven({"PLUGIN.DLL", "plugin.dll"});
  QProcess lister;
  lister.start("7zz", {"l", "-slt", archive});
  ASSERT_TRUE(lister.waitForFinished(30000));
  const QString listing = QString::fromUtf8(lister.readAllStandardOutput());
  const bool upper_first = listing.indexOf("PLUGIN.DLL") < listing.indexOf("plugin.dll");
  platform::os::FileTransaction staged(Dest());
  ASSERT_EQ(Unpack(archive, &staged), ARCHIVE_OK);
  staged.Commit();
  QStringList files = ListTree(Dest());
  files.removeAll("ok.txt");
  ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
  EXPECT_EQ(ReadFile(Dest(files[0])), upper_first ? "segundo" : "primeiro");
}

TEST_F(HostileTest, StagedUnpackingStopsAtTheFirstFailedWrite) {
  // Much more data than room: once a write fails, nothing more is decompressed.
  for (int i = 0; i < 8; ++i)
    WriteFile(Src(QString("parte%1.bin").arg(i)), PseudoRandomBytes(512 * 1024, 40 + i));
  const QString archive = Pack("grande.7z", {"-mx1"});
  FaultyDisk disk;
  disk.room = 300 * 1024;
  platform::os::FileTransaction staged(Dest());
  int result;
  {
    platform::os::ScopedDisk scoped(disk);
    result = Unpack(archive, &staged);
  }
  EXPECT_EQ(result, ARCHIVE_FAILED);
  int64_t total = 0, reached = 0;
  for (const auto& e : events_) {
    if (e.kind == 'P') total = e.arc;
    if (e.kind == 'p') reached = std::max(reached, e.arc);
  }
  EXPECT_GT(total, 4 << 20);
  EXPECT_LT(reached, 1 << 20) << "went on unpacking after the disk was full";
  EXPECT_EQ(ListTree(Dest()), QStringList{});
}

TEST_F(HostileTest, ADeepArchiveMadeBy7zzUnpacksWholeInOneLookupALevel) {
  // Each level is found once, in the folder the ones above it reached; looking every level
  // up again from the top took minutes at this depth.
  const int levels = 1000;
  QStringList steps;
  for (int i = 0; i < levels; ++i) steps << (i % 2 ? "d" : "D");
  const QString deep = steps.join('/');
  ASSERT_TRUE(QDir().mkpath(Src(deep)));
  WriteFile(Src(deep + "/fundo.txt"), "no fundo");
  WriteFile(Src(steps.mid(0, 10).join('/') + "/meio.txt"), "no meio");
  const QString archive = PackAsGiven({"D"});
  // The lower levels already exist under other spellings: they are entered, not doubled.
  const QString existing = QString(deep).toLower().section('/', 0, 499);
  ASSERT_TRUE(QDir().mkpath(Dest(existing)));
  platform::os::FileTransaction staged(Dest());
  ASSERT_EQ(Unpack(archive, &staged), ARCHIVE_OK);
  staged.Commit();
  EXPECT_EQ(ReadFile(Dest(existing + "/" + deep.section('/', 500) + "/fundo.txt")), "no fundo");
  EXPECT_EQ(ReadFile(Dest(QString(steps.mid(0, 10).join('/')).toLower() + "/meio.txt")),
            "no meio");
  EXPECT_EQ(QDir(Dest()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"d", "ok.txt"}));
}
