#include "platform/os/ProcessList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

#include "platform/os/Spawn.h"
#include "support/QtPrint.h"
#include "support/StandIns.h"
#include "support/TempDir.h"

using namespace platform::os;
using namespace test_support;

namespace {

class ProcessListTest : public testing::Test {
 protected:
  pid_t Start(const QString& name, const char* sleep_ms) {
    ScopedEnv sleep("STANDIN_SLEEP_MS", sleep_ms);
    const QString program = InstallProgram(StandInProgram(), tmp_.path(), name);
    return StartProgram({program, {}, {}});
  }
  TempDir tmp_;
};

}  // namespace

TEST_F(ProcessListTest, ListsEveryProcessAndTellsWhatEachRuns) {
  const pid_t child = Start("PLISTA.EXE", "60000");
  ASSERT_GT(child, 0);

  const std::vector<pid_t> pids = RunningProcesses();
  EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
  EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
  EXPECT_NE(std::find(pids.begin(), pids.end(), child), pids.end());
  EXPECT_EQ(CurrentProcessId(), getpid());

  ASSERT_TRUE(WaitForProcessState(child, 'S'));  // past exec: it runs the stand-in now
  EXPECT_EQ(ProcessProgramPath(child), tmp_.file("PLISTA.EXE"));

  // Replaced under the running process, the file keeps the name the process was started from.
  tmp_.write("novo", "new program");
  ASSERT_EQ(::rename(QFile::encodeName(tmp_.file("novo")).constData(),
                     QFile::encodeName(tmp_.file("PLISTA.EXE")).constData()),
            0);
  EXPECT_EQ(ProcessProgramPath(child), tmp_.file("PLISTA.EXE"));

  EXPECT_TRUE(KillProcess(child));
  // Killed by SIGKILL, the child's result is 128 + 9 = 137.
  EXPECT_EQ(WaitForProgram(child), 128 + SIGKILL);
}

TEST_F(ProcessListTest, AProcessThatIsNoLongerRunningHasNoProgram) {
  const pid_t child = Start("PLISTB.EXE", "0");
  ASSERT_GT(child, 0);
  // In state 'Z' the child has ended but is not yet reaped, and it must already have no program
  // path.
  ASSERT_TRUE(WaitForProcessState(child, 'Z'));  // ended, not yet reaped
  EXPECT_EQ(ProcessProgramPath(child), std::nullopt);
  EXPECT_EQ(WaitForProgram(child), 0);
  // Ids 0 and -1 are refused rather than passed on as group or all-process targets.
  EXPECT_FALSE(KillProcess(0));
  EXPECT_FALSE(KillProcess(-1));  // never "every process"
}
