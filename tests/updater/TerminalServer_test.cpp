// Several users' updaters on one executable folder at once, as on a terminal server: each
// takes its turn at the file work only, so no user waits on another's installer or box.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "EndToEndFixture.h"
#include "support/PeFile.h"
#include "support/XProbe.h"

using namespace test_support;

namespace {

bool WaitFor(const std::function<bool()>& done, int limit_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QThread::msleep(50);
  }
  return true;
}

class TerminalServerTest : public EndToEndTest {
 protected:
  void Start(QProcess& updater, const QProcessEnvironment& env) {
    updater.setProcessEnvironment(env);
    updater.setWorkingDirectory(exe_);
    updater.start(exe_ + "/Ventrelo", {});
    ASSERT_TRUE(updater.waitForStarted());
  }
  QList<StandInRun> RunsOf(const QString& name) const {
    QList<StandInRun> runs = ReadStandInLog(log_);
    runs.removeIf([&](const StandInRun& r) { return r.name != name; });
    return runs;
  }
};

}  // namespace

TEST_F(TerminalServerTest, ALongInstallerInOneUpdaterHoldsNoOtherUserBack) {
  const QString share = Share("AUXLIB.exe           Biblioteca auxiliar\r\n");
  WriteFile(share + "/AUXLIB.ZIP", Archive({{"AUXLIB.exe", standin_}}));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  env_.insert("STANDIN_SLEEP_MS_AUXLIB_EXE", "60000");

  QProcess first;
  Start(first, env_);
  ASSERT_TRUE(WaitFor([&] { return !RunsOf("AUXLIB.exe").isEmpty(); }, 30000));

  // The second user's updater has nothing to update: it opens its module while the first
  // one's installer still runs, and never runs that installer itself.
  const ProgramResult second = RunProgram(exe_ + "/Ventrelo", {}, exe_, env_, 30000);
  EXPECT_EQ(second.exit_code, 0) << second.err.constData();
  EXPECT_TRUE(WaitFor([&] { return !RunsOf("KOVA8.exe").isEmpty(); }, 10000));
  const QList<StandInRun> installer = RunsOf("AUXLIB.exe");
  ASSERT_EQ(installer.size(), 1);
  EXPECT_EQ(installer[0].end_ns, -1) << "the second updater waited for the installer";

  first.kill();
  first.waitForFinished();
  ::kill(installer[0].pid, SIGKILL);
}

TEST_F(TerminalServerTest, AnUpdaterShowingItsBoxHoldsNoOtherUserBack) {
  XProbe probe;
  KOVA_REQUIRE_X_DISPLAY(probe);
  Share("");  // an empty module list: the first updater tells its user and waits for the OK
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  QProcessEnvironment shown = QProcessEnvironment::systemEnvironment();
  shown.remove("ATUALIZADOR_HEADLESS");
  shown.insert("STANDIN_LOG", log_);

  QProcess first;
  Start(first, shown);
  ASSERT_TRUE(WaitFor([&] { return probe.ViewableWindowsOf(first.processId()).size() >= 2; },
                      30000))
      << "the first updater's box did not come up";

  const ProgramResult second = RunProgram(exe_ + "/Ventrelo", {}, exe_, env_, 30000);
  EXPECT_EQ(second.exit_code, 0) << second.err.constData();
  EXPECT_EQ(second.MessageBoxes().size(), 1) << second.err.constData();
  EXPECT_TRUE(WaitFor([&] { return RunsOf("KOVA8.exe").size() == 1; }, 10000));
  EXPECT_EQ(first.state(), QProcess::Running);  // still showing its box

  first.kill();
  first.waitForFinished();
}

TEST_F(TerminalServerTest, FourUpdatersStartedTogetherLeaveWhatOneLeavesAndInstallOnce) {
  const QString share = Share(
      "Contabil8.exe        Contabilidade\r\n"
      "AUXLIB.exe           Biblioteca auxiliar\r\n"
      "lib.dll              Biblioteca\r\n");
  WriteFile(share + "/CONTABIL8.ZIP",
            Archive({{"Contabil8.exe", MakePeWithVersion(8, 0, 0, 1)},
                     {"contabil8.dat", PseudoRandomBytes(4 << 20, 3)}}));
  WriteFile(share + "/AUXLIB.ZIP", Archive({{"AUXLIB.exe", standin_}}));
  WriteFile(share + "/LIB.DLL", PseudoRandomBytes(2 << 20, 4));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  env_.insert("STANDIN_SLEEP_MS_AUXLIB_EXE", "1000");

  // What one updater alone leaves, in a twin installation.
  const QString twin = tmp_.file("gemea");
  LayOut(exe_, twin);
  ASSERT_EQ(RunProgram(twin + "/Ventrelo", {}, twin, env_, 60000).exit_code, 0);
  ASSERT_TRUE(WaitFor([&] { return RunsOf("KOVA8.exe").size() == 1; }, 10000));
  const QMap<QString, QByteArray> alone = Snapshot(twin);
  QFile::remove(log_);

  std::vector<std::unique_ptr<QProcess>> updaters;
  for (int i = 0; i < 4; ++i) {
    updaters.push_back(std::make_unique<QProcess>());
    Start(*updaters.back(), env_);
  }
  for (auto& updater : updaters) {
    ASSERT_TRUE(updater->waitForFinished(60000));
    EXPECT_EQ(updater->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater->exitCode(), 0) << updater->readAllStandardError().constData();
  }
  EXPECT_EQ(Snapshot(exe_), alone);
  EXPECT_TRUE(WaitFor([&] { return RunsOf("KOVA8.exe").size() == 4; }, 10000));
  EXPECT_EQ(RunsOf("AUXLIB.exe").size(), 1);

  // Their record: only whole lines, every run from its start to its end.
  const QList<QJsonObject> record = RecordLines(exe_ + "/.kova-update.log");
  EXPECT_EQ(EventsOf(record, "run-start").size(), 4);
  EXPECT_EQ(EventsOf(record, "run-end").size(), 4);
  EXPECT_EQ(EventsOf(record, "installer").size(), 1);
}
