// A change of many files to a folder: nothing visible moves until the commit, a run killed at
// any step of staging or committing leaves, after the next run's recovery, the whole old set or
// the whole new one, and failures leave the folder as it was.
#include "platform/os/FileTransaction.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QMap>
#include <cerrno>
#include <functional>

#include "platform/os/Disk.h"
#include "platform/rtl/Exception.h"
#include "support/FaultyDisk.h"
#include "support/TempDir.h"

using namespace platform::os;
using test_support::TempDir;

namespace {

using Tree = QMap<QString, QByteArray>;

// Every file below `folder`, hidden ones included, by relative path.
Tree Contents(const QString& folder) {
  Tree tree;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    tree[path.mid(folder.size() + 1)] = f.readAll();
  }
  return tree;
}

QStringList Folders(const QString& folder) {
  QStringList names;
  QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) names << it.next().mid(folder.size() + 1);
  names.sort();
  return names;
}

const Tree kOld = {{"Modulo.exe", "modulo velho"},
                   {"dados/lib.dll", "lib velha"},
                   {"M.zip", "arquivo velho"},
                   {"KOVA.INI", "[KOVA]"}};
const Tree kNew = {{"Modulo.exe", "beta novo"},  // the beta program takes the module's name
                   {"dados/lib.dll", "lib nova"},
                   {"novo/fundo/x.txt", "x novo"},
                   {"Extra.txt", "segundo"},
                   {"M.zip", "arquivo novo"},
                   {"KOVA.INI", "[KOVA]"}};

class FileTransactionTest : public testing::Test {
 protected:
  void SetUp() override {
    for (auto [name, bytes] : kOld.asKeyValueRange()) tmp_.write(name, bytes);
  }

  void Stage(FileTransaction& t, const QString& relative, const QByteArray& bytes) {
    const QString target = tmp_.file(relative);
    ASSERT_TRUE(t.PrepareFolder(target.left(target.lastIndexOf(u'/'))));
    AtomicFileWriter writer(target);
    writer.Write(bytes);
    t.Add(writer.Stage());
  }

  // The change an archive installation makes: files in old and new folders, names in other
  // letter cases, one target twice, a beta program and the received archive moved last.
  void StageTheNewSet(FileTransaction& t) {
    const QString received = tmp_.file(".kova-tmp-recebido-M.zip");
    AtomicFileWriter archive(received);
    archive.Write("arquivo novo");
    archive.Commit();
    Stage(t, "modulo.exe", "modulo novo");
    Stage(t, "DADOS/LIB.DLL", "lib nova");
    Stage(t, "novo/fundo/x.txt", "x novo");
    Stage(t, "Extra.txt", "primeiro");
    Stage(t, "betaModulo.exe", "beta novo");
    Stage(t, "EXTRA.TXT", "segundo");
    t.AddMove(tmp_.file("betamodulo.exe"), tmp_.file("modulo.exe"));
    t.AddMove(tmp_.file("ausente.exe"), tmp_.file("modulo.exe"));  // no source: no move
    t.AddMove(received, tmp_.file("m.ZIP"));
  }

  TempDir tmp_;
};

// A disk that ends the process at its n-th call that changes something, as a kill or a power
// cut would stop a run there.
class DyingDisk : public Disk {
 public:
  explicit DyingDisk(int calls_left) : calls_left_(calls_left) {}
  int Open(const QByteArray& path, int flags, mode_t mode) override {
    if (flags & O_CREAT) Step();
    return Disk::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    Step();
    return Disk::Write(fd, buffer, size);
  }
  int Fsync(int fd) override {
    Step();
    return Disk::Fsync(fd);
  }
  int Rename(const QByteArray& from, const QByteArray& to) override {
    Step();
    return Disk::Rename(from, to);
  }
  int Unlink(const QByteArray& path) override {
    Step();
    return Disk::Unlink(path);
  }
  int Mkdir(const QByteArray& path, mode_t mode) override {
    Step();
    return Disk::Mkdir(path, mode);
  }

 private:
  void Step() {
    if (calls_left_-- == 0) _exit(9);
  }
  int calls_left_;
};

}  // namespace

TEST_F(FileTransactionTest, NothingMovesBeforeTheCommitThenEverythingMovesAndTheJournalGoes) {
  FileTransaction t(tmp_.path());
  StageTheNewSet(t);
  EXPECT_EQ(t.StagedCount(), 5u);
  for (auto [name, bytes] : kOld.asKeyValueRange())
    EXPECT_EQ(tmp_.read(name), bytes) << name.toStdString();
  EXPECT_FALSE(QFile::exists(tmp_.file("Extra.txt")));

  EXPECT_TRUE(t.Commit());
  EXPECT_EQ(Contents(tmp_.path()), kNew);
  EXPECT_FALSE(FileTransaction::Recover(tmp_.path()));
}

TEST_F(FileTransactionTest, KilledAtAnyStepTheNextRunLeavesTheWholeOldOrTheWholeNewSet) {
  // The old folder set is kept aside and laid out again before each try.
  int finished_new = 0, finished_old = 0;
  for (int step = 0;; ++step) {
    SCOPED_TRACE(step);
    QDir(tmp_.path()).removeRecursively();
    for (auto [name, bytes] : kOld.asKeyValueRange()) tmp_.write(name, bytes);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DyingDisk dying(step);
      ScopedDisk scoped(dying);
      FileTransaction t(tmp_.path());
      StageTheNewSet(t);
      _exit(t.Commit() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    // What the next run does first, under the folder lock.
    FileTransaction::Recover(tmp_.path());
    RemoveStaleTempFiles(tmp_.path());
    const Tree after = Contents(tmp_.path());
    if (after == kNew) {
      ++finished_new;
      EXPECT_EQ(Folders(tmp_.path()), (QStringList{"dados", "novo", "novo/fundo"}));
    } else {
      ++finished_old;
      // Staging may have made a folder; nothing else of the new set is there.
      ASSERT_EQ(after, kOld);
    }
    if (WEXITSTATUS(status) == 0) {
      EXPECT_EQ(after, kNew);
      break;
    }
    ASSERT_LT(step, 1000) << "the change never finished";
  }
  // Deaths before the journal was flushed keep the old set, later ones finish the new one.
  EXPECT_GT(finished_old, 10);
  EXPECT_GT(finished_new, 8);
}

TEST_F(FileTransactionTest, ATornJournalOrOneWhoseStagedFilesAreGoneIsDroppedWithoutHarm) {
  const struct {
    const char* name;
    QByteArray journal;
  } cases[] = {
      {"staged files gone",
       "kova-install commit\nmove .kova-tmp-modulo.exe.1 Modulo.exe\n"
       "move .kova-tmp-lib.dll.2 dados/lib.dll\nend\n"},
      {"torn", "kova-install commit\nmove .kova-tmp-modulo.exe.1 Modulo.exe\n"},
      {"leaves the folder", "kova-install commit\nmove M.zip ../fora.zip\nend\n"},
      {"garbage", "\x01\x02 no journal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.write(".kova-tmp-modulo.exe.1", "modulo novo");  // a torn journal promises nothing
    tmp_.write(".kova-install.journal", c.journal);
    if (QByteArray(c.name) == "staged files gone") RemoveStaleTempFiles(tmp_.path());
    EXPECT_TRUE(FileTransaction::Recover(tmp_.path()));
    RemoveStaleTempFiles(tmp_.path());
    EXPECT_EQ(Contents(tmp_.path()), kOld);
  }
  EXPECT_FALSE(QFile::exists(tmp_.file("../fora.zip")));
}

TEST_F(FileTransactionTest, AFailedRenameIsFinishedByTheNextRunAndHoldsBackOtherChanges) {
  class ThirdRenameFails : public Disk {
   public:
    int Rename(const QByteArray& from, const QByteArray& to) override {
      if (++renames == 3) {
        errno = EIO;
        return -1;
      }
      return Disk::Rename(from, to);
    }
    int renames = 0;
  } disk;
  {
    ScopedDisk scoped(disk);
    FileTransaction t(tmp_.path());
    StageTheNewSet(t);
    EXPECT_FALSE(t.Commit());
  }
  EXPECT_TRUE(QFile::exists(tmp_.file(".kova-install.journal")));
  EXPECT_NE(Contents(tmp_.path()), kNew);
  // Another change in the same run first finishes this one.
  {
    FileTransaction other(tmp_.path());
    EXPECT_FALSE(QFile::exists(tmp_.file(".kova-install.journal")));
  }
  EXPECT_EQ(Contents(tmp_.path()), kNew);
}

TEST_F(FileTransactionTest, AJournalThatCannotBeWrittenOrADiscardLeavesTheFolderAsItWas) {
  for (const bool full_disk : {true, false}) {
    SCOPED_TRACE(full_disk ? "full disk at the journal" : "discarded");
    test_support::FaultyDisk disk;
    ScopedDisk scoped(disk);
    FileTransaction t(tmp_.path());
    StageTheNewSet(t);
    QFile::remove(tmp_.file(".kova-tmp-recebido-M.zip"));
    if (full_disk) {
      disk.budget = 0;
      EXPECT_THROW(t.Commit(), platform::rtl::EOSError);
    } else {
      t.Discard();
    }
    EXPECT_EQ(Contents(tmp_.path()), kOld);
    EXPECT_EQ(Folders(tmp_.path()), QStringList{"dados"});  // the folders it made are gone
  }
}
