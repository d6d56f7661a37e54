#include "platform/os/Spawn.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "platform/os/Shell.h"
#include "support/QtPrint.h"
#include "support/StandIns.h"
#include "support/TempDir.h"

using namespace test_support;
using platform::os::SpawnRequest;
using platform::os::StartProgram;
using platform::os::WaitForProgram;

namespace {

class SpawnTest : public testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(tmp_.file("bin"));
    QDir().mkpath(tmp_.file("work"));
    // An empty path means the copy failed; the assertion stops here before any test relies on the
    // program.
    program_ = InstallProgram(StandInProgram(), tmp_.file("bin"), "PROG.EXE");
    ASSERT_FALSE(program_.isEmpty());
  }
  QList<StandInRun> Runs() const { return ReadStandInLog(log_); }
  // For children nobody waits for: their record comes when it comes.
  QList<StandInRun> RunsWithin(int ms) const {
    // Polls the log every 20 ms until some record appears or `ms` have passed, then reads it once
    // more.
    QElapsedTimer clock;
    clock.start();
    while (Runs().isEmpty() && clock.elapsed() < ms) QThread::msleep(20);
    return Runs();
  }

  TempDir tmp_;
  QString program_;
  // Declared after tmp_, so tmp_ is already built when this initializer asks it for a path;
  // log_env_ below likewise needs log_ set first.
  QString log_ = tmp_.file("standin.log");
  ScopedEnv log_env_{"STANDIN_LOG", log_};
};

}  // namespace

TEST_F(SpawnTest, ArgumentsArriveVerbatimInTheWorkingFolderAndNothingElseRuns) {
  ScopedEnv exit_status("STANDIN_EXIT_PROG_EXE", "7");
  // Each text would create a file or split differently if a shell read it; the empty work folder
  // checked below shows that none did.
  const QStringList arguments = {
      "; touch semi", "$(touch dollar)", "`touch tick`", "a b",         "",
      "\"q\" \\",     "| touch pipe",    "ção",          "&& touch and"};
  // The name is found whatever its case, as on the workstations the suite came from.
  const pid_t pid = StartProgram({tmp_.file("bin/prog.exe"), arguments, tmp_.file("work")});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForProgram(pid), 7);

  const QList<StandInRun> runs = Runs();
  ASSERT_EQ(runs.size(), 1);
  // argv[0] is the path as requested, in lowercase, while exe is the file actually run.
  EXPECT_EQ(runs[0].argv, QStringList{tmp_.file("bin/prog.exe")} + arguments);
  EXPECT_EQ(runs[0].exe, program_);
  EXPECT_EQ(runs[0].cwd, tmp_.file("work"));
  EXPECT_EQ(QDir(tmp_.file("work")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{});
  // Nothing stray appeared next to the fixture's own entries either.
  EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            (QStringList{"bin", "standin.log", "work"}));
}

TEST_F(SpawnTest, WithoutAWorkingFolderTheChildStartsInOurs) {
  const pid_t pid = StartProgram({program_, {}, {}});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForProgram(pid), 0);
  ASSERT_EQ(Runs().size(), 1);
  EXPECT_EQ(Runs()[0].cwd, QDir::currentPath());
  EXPECT_EQ(Runs()[0].argv, QStringList{program_});
}

TEST_F(SpawnTest, WhatCannotBeStartedIsReportedAndNothingRuns) {
  tmp_.write("bin/plain.exe", "not a program");
  QFile::setPermissions(tmp_.file("bin/plain.exe"), QFile::ReadOwner | QFile::WriteOwner);
  // A text without "#!" is not a program here; no shell is asked to read it instead.
  tmp_.write("bin/script.exe", "touch " + tmp_.file("work/ran").toLocal8Bit() + "\n");
  QFile::setPermissions(tmp_.file("bin/script.exe"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const struct {
    SpawnRequest request;
    int error;
  } cases[] = {
      {{tmp_.file("bin/missing.exe"), {}, {}}, ENOENT},
      {{tmp_.file("bin/plain.exe"), {}, {}}, EACCES},
      {{tmp_.file("bin/script.exe"), {}, {}}, ENOEXEC},
      {{program_, {}, tmp_.file("no/such/folder")}, ENOENT},
      {{QString(), {}, {}}, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.program.toStdString() + " in " + c.request.working_folder.toStdString());
    // Cleared so that a value left by an earlier call cannot pass the check.
    errno = 0;
    EXPECT_EQ(StartProgram(c.request), -1);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_FALSE(QFile::exists(tmp_.file("work/ran")));
  EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(SpawnTest, AChildEndedBySignalIsToldApart) {
  ScopedEnv crash("STANDIN_CRASH", "1");
  const pid_t pid = StartProgram({program_, {}, {}});
  ASSERT_GT(pid, 0);
  // A death by signal comes back as 128 plus the signal number, here SIGABRT.
  EXPECT_EQ(WaitForProgram(pid), 128 + SIGABRT);
  EXPECT_EQ(WaitForProgram(pid), -1);  // already reaped: not ours any more
}

TEST_F(SpawnTest, ShellOpenStartsAProgramWithItsParametersCutAsACommandLineIs) {
  // Spaces and tabs separate, double quotes group "b c", and backslash-quote gives a literal
  // quote, so five argv entries result. ShellOpen does not wait for the child, hence the polled
  // read below.
  ASSERT_TRUE(platform::os::ShellOpen(program_, "  a  \"b c\"\td \\\"e", QString()));
  const QList<StandInRun> runs = RunsWithin(10000);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].argv, (QStringList{program_, "a", "b c", "d", "\"e"}));
  EXPECT_EQ(runs[0].cwd, QDir::currentPath());

  // A program that cannot be found is reported as false.
  EXPECT_FALSE(platform::os::ShellOpen(tmp_.file("bin/missing.exe"), "x", QString()));
}
