/*
 * Tests FolderLock, a lock taken on a named file inside a folder. While another holder has the
 * lock, the constructor waits and calls the given callback repeatedly. When the folder is missing,
 * or the lock's name is taken by something other than a plain file, it gives up at once with
 * Held() false. A held lock's descriptor can be passed to a started program, which then keeps the
 * lock until it ends.
 */
#include "platform/os/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "platform/os/Spawn.h"
#include "support/LockHolder.h"
#include "support/SevenZipTool.h"
#include "support/StandIns.h"
#include "support/TempDir.h"

using namespace test_support;
using platform::os::FolderLock;

TEST(FolderLockTest, AWaiterKeepsBeingCalledBackUntilTheOtherProcessLetsGo) {
  TempDir tmp;
  // other holds the same lock file for a while and records when it let go, so the test can check
  // the order of the two holders.
  LockHolder other(tmp.file(".kova-update.lock"), 600);
  ASSERT_TRUE(other.Held());
  int calls = 0;
  qint64 ours_ns = -1;
  {
    // The callback runs on each round of waiting; more than three calls and a time taken after
    // other's release show that the constructor waited rather than giving up.
    FolderLock lock(tmp.path(), QLatin1String(platform::os::kUpdateLockName), [&] { ++calls; });
    EXPECT_TRUE(lock.Held());
    ours_ns = NowNs();
  }
  EXPECT_GT(calls, 3);
  EXPECT_GT(ours_ns, other.ReleasedNs());

  // Free: got at once, nobody called back.
  calls = 0;
  const FolderLock again(tmp.path(), QLatin1String(platform::os::kUpdateLockName),
                         [&] { ++calls; });
  EXPECT_TRUE(again.Held());
  EXPECT_EQ(calls, 0);
}

// The folder does not exist, so no lock file can be made: the constructor returns at once without
// the lock and without calling back.
TEST(FolderLockTest, AFolderWhereNoLockCanBeMadeIsWorkedInWithoutOne) {
  TempDir tmp;
  int calls = 0;
  const FolderLock lock(tmp.file("nao-existe"), QLatin1String(platform::os::kUpdateLockName),
                        [&] { ++calls; });
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(calls, 0);
}

TEST(FolderLockTest, PassedOnToAProgramTheLockStaysHeldForAsLongAsTheProgramRuns) {
  TempDir tmp;
  const QString name = platform::os::InstallerLockName("DBSETUP.exe");
  // The installer lock's name is built from the program's name, as the expected value shows.
  EXPECT_EQ(name, ".kova-install-DBSETUP.exe.lock");
  const QString program = InstallProgram(StandInProgram(), tmp.path(), "DBSETUP.exe");
  ScopedEnv slow("STANDIN_SLEEP_MS", "500");
  pid_t pid = -1;
  {
    const FolderLock lock(tmp.path(), name);
    ASSERT_TRUE(lock.Held());
    platform::os::SpawnRequest request;
    request.program = program;
    // The lock's descriptor goes to the child, so leaving this scope does not free the lock while
    // the program runs.
    request.passed_file = lock.Descriptor();
    pid = platform::os::StartProgram(request);
    ASSERT_GT(pid, 0);
  }
  int calls = 0;
  bool program_ended_before_ours = false;
  {
    // Waiting here (calls above zero) and finding the program dead once the lock is held shows
    // that the program's copy of the descriptor kept the lock.
    const FolderLock lock(tmp.path(), name, [&] { ++calls; });
    EXPECT_TRUE(lock.Held());
    program_ended_before_ours = !ProcessAlive(pid);
  }
  EXPECT_GT(calls, 0);
  EXPECT_TRUE(program_ended_before_ours);
  // Reaps the child so that no zombie outlives the test.
  platform::os::WaitForProgram(pid);
}

// Each case puts a link, a fifo or a folder at the lock's name; the lock must not be taken,
// nothing may be created at the dangling link's target, and the linked file must keep its
// contents.
TEST(FolderLockTest, ALinkOrAnythingButAPlainFileUnderTheLocksNameIsNotFollowed) {
  TempDir tmp;
  const QString lock = tmp.file(".kova-update.lock");
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"dangling link", [&] { QFile::link(tmp.file("fora/criado.lock"), lock); }},
      {"link to a file", [&] {
         tmp.write("alvo", "intacto");
         QFile::link(tmp.file("alvo"), lock);
       }},
      {"fifo", [&] { ::mkfifo(QFile::encodeName(lock).constData(), 0600); }},
      {"folder", [&] { QDir().mkpath(lock); }},
  };
  QDir().mkpath(tmp.file("fora"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both calls clear whatever the previous case left, file or folder.
    QFile::remove(lock);
    QDir().rmdir(lock);
    c.make();
    const FolderLock taken(tmp.path());
    EXPECT_FALSE(taken.Held());
    EXPECT_FALSE(QFile::exists(tmp.file("fora/criado.lock")));
  }
  EXPECT_EQ(ReadFile(tmp.file("alvo")), "intacto");
}
