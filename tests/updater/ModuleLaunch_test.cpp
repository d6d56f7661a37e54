// The real program, copied into a scratch installation with stand-ins for the suite's
// modules, run as a user would run it; headless, its message boxes read from standard error.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "support/Installation.h"
#include "support/ProgramRun.h"
#include "support/QtPrint.h"
#include "support/StandIns.h"
#include "support/TempDir.h"
#include "support/XProbe.h"

using namespace test_support;

namespace {

class ModuleLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(folder_);
    QDir().mkpath(work_);
    // An empty path back from InstallProgram stops the test here, before any run.
    ASSERT_FALSE(InstallProgram(UpdaterProgram(), folder_, "Ventrelo").isEmpty());
    env_.insert("STANDIN_LOG", log_);
    tmp_.write("Sist/KOVA_8/KOVA.INI", "[KOVA]\n" + mirror_);
  }
  // Only some tests call this, so a test can leave a module out and see what the updater does when
  // it is missing.
  void InstallModules() {
    ASSERT_FALSE(InstallProgram(StandInProgram(), folder_, "KOVA8.exe").isEmpty());
    ASSERT_FALSE(InstallProgram(StandInProgram(), folder_, "TesourariaKOVA8.exe").isEmpty());
  }
  ProgramResult Run(const QStringList& arguments) {
    // The updater is started from work_, not from its own folder, so the module's working
    // directory can be told apart from the installation folder.
    return RunProgram(folder_ + "/Ventrelo", arguments, work_, env_);
  }
  // The module outlives the updater; its record may come just after the updater ended.
  QList<StandInRun> RunsAfterAWhile(qsizetype expected) const {
    // Polls every 20 ms until the log holds at least expected records or 10 s pass, then reads it
    // once more. Callers compare the count themselves, so a timeout shows up as a size mismatch,
    // not a hang.
    QElapsedTimer clock;
    clock.start();
    while (ReadStandInLog(log_).size() < expected && clock.elapsed() < 10000) QThread::msleep(20);
    return ReadStandInLog(log_);
  }

  // tmp_ must stay declared first: members are initialised in declaration order, and each member
  // below calls tmp_.file.
  TempDir tmp_;
  QString folder_ = tmp_.file("Sist/KOVA_8");
  QString work_ = tmp_.file("trabalho");  // the folder the user started the updater from
  QString log_ = tmp_.file("standin.log");
  QProcessEnvironment env_ = HeadlessEnvironment();
  QByteArray mirror_ = NothingToMirror(tmp_.file("servidor"));
};

}  // namespace

TEST_F(ModuleLaunchTest, TheModuleGetsTheUpdatersArgumentsCutByTheWindowsRulesAndNoShell) {
  InstallModules();
  tmp_.write("Sist/KOVA_8/ATUALIZA.DAT", "1");
  // Taken before the run, so the module's start time can be measured against it.
  const qint64 launched = NowNs();
  const ProgramResult run =
      Run({"a", "b c", "\"x y\"", "z\\", "; touch semi", "$(touch dollar)", "|", "id"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.MessageBoxes().isEmpty()) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder_ + "/ATUALIZA.DAT"));

  const QList<StandInRun> runs = RunsAfterAWhile(1);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].exe, folder_ + "/KOVA8.exe");
  EXPECT_EQ(runs[0].argv, (QStringList{folder_ + "/KOVA8.exe", "a", "b", "c", "x y", "z\\", ";",
                                       "touch", "semi", "$(touch", "dollar)", "|", "id"}));
  EXPECT_EQ(runs[0].cwd, work_);  // the module starts where the updater was started
  EXPECT_GE(runs[0].start_ns, launched + 1'900'000'000);  // after the window's two seconds
  // Had a shell run the command line, touch would have left files named semi or dollar in work_.
  EXPECT_EQ(QDir(work_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

TEST_F(ModuleLaunchTest, TheFirstArgumentChoosesTheModuleExactly) {
  InstallModules();
  // Only an exact, upper-case TESOURARIRA in the first position picks the Tesouraria module. Lower
  // case, a later position or no argument all fall back to KOVA8.exe. In every case the whole
  // list, selector included, is passed on.
  const struct {
    QStringList arguments;
    const char* module;
  } cases[] = {
      {{"TESOURARIRA"}, "TesourariaKOVA8.exe"},
      {{"tesourarira"}, "KOVA8.exe"},
      {{"x", "TESOURARIRA"}, "KOVA8.exe"},
      {{}, "KOVA8.exe"},
  };
  // The log keeps growing across cases, so each case waits for one more record than the last and
  // checks only the newest.
  qsizetype seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ProgramResult run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.MessageBoxes().isEmpty()) << run.err.toStdString();
    const QList<StandInRun> runs = RunsAfterAWhile(++seen);
    ASSERT_EQ(runs.size(), seen);
    EXPECT_EQ(runs.last().argv,
              QStringList{folder_ + u'/' + QLatin1String(c.module)} + c.arguments);
  }
}

TEST_F(ModuleLaunchTest, TheShellLaunchCutsTheArgumentsAsTheDirectLaunchDoes) {
  InstallModules();
  const struct {
    const char* setting;
    QStringList argv;
  } cases[] = {
      {"WIN2000", {"x y", "a\"b"}},
      {"win2000", {"x y", "a\"b"}},
      {"", {"x y", "a\"b"}},
  };
  qsizetype seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    tmp_.write("Sist/KOVA_8/Kova.ini",
               QByteArray("[KOVA]\n") + mirror_ + "SHELL_MODULO=" + c.setting + "\n");
    // As raw text these are "x y" with its quotes and a\"b. Windows rules turn them into x y and
    // a"b, the same as a direct launch.
    const ProgramResult run = Run({"\"x y\"", "a\\\"b"});
    EXPECT_EQ(run.exit_code, 0);
    const QList<StandInRun> runs = RunsAfterAWhile(++seen);
    ASSERT_EQ(runs.size(), seen);
    EXPECT_EQ(runs.last().argv, QStringList{folder_ + "/KOVA8.exe"} + c.argv);
    EXPECT_EQ(runs.last().cwd, work_);
  }
}

TEST_F(ModuleLaunchTest, OptionsTheWindowSystemKnowsAreTheModulesToo) {
  InstallModules();
  // QApplication recognises these options. The updater must still pass all seven to the module
  // unchanged.
  const QStringList options{"-platform", "xcb", "-display", ":5", "-reverse", "-style", "x"};
  const ProgramResult run = Run(options);
  EXPECT_EQ(run.exit_code, 0) << run.err.constData();
  const QList<StandInRun> runs = RunsAfterAWhile(1);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs.last().argv, QStringList{folder_ + "/KOVA8.exe"} + options);
}

TEST_F(ModuleLaunchTest, AMissingModuleIsToldOnceAndOneThatCannotStartIsNot) {
  ASSERT_FALSE(InstallProgram(StandInProgram(), folder_, "KOVA8.exe").isEmpty());
  const ProgramResult missing = Run({"TESOURARIRA"});
  EXPECT_EQ(missing.exit_code, 0);
  // A missing module is reported once, with its full path, and the exit code stays 0.
  ASSERT_EQ(missing.MessageBoxes().size(), 1) << missing.err.toStdString();
  EXPECT_EQ(missing.MessageBoxes()[0],
            "{\"event\":\"messagebox\",\"title\":\"ATENÇÃO\",\"icon\":\"information\","
            "\"text\":\"O arquivo " +
                folder_.toUtf8() + "/TesourariaKOVA8.exe não foi encontrado!\"}");

  // There, but not a program: it cannot be started, and that is not reported.
  QFile::remove(folder_ + "/KOVA8.exe");
  tmp_.write("Sist/KOVA_8/KOVA8.exe", "not a program");
  const ProgramResult broken = Run({});
  EXPECT_EQ(broken.exit_code, 0);
  EXPECT_TRUE(broken.MessageBoxes().isEmpty()) << broken.err.toStdString();
  // An empty log shows that nothing was run from the file.
  EXPECT_TRUE(ReadStandInLog(log_).isEmpty());
}

TEST_F(ModuleLaunchTest, ARunningModulesWindowIsBroughtForwardAndNoSecondOneStarts) {
  XProbe probe;
  KOVA_REQUIRE_X_DISPLAY(probe);
  InstallModules();
  env_.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));  // still headless: boxes on stderr
  const struct {
    const char* window_class;
    bool shown;
    QStringList arguments;
  } cases[] = {
      {"TFrmPrincipalKOVA8", false, {"a"}},
      {"TFrmPrincipalTesouraria", true, {"TESOURARIRA"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window_class);
    XWindowProgramRun module(QString::fromLatin1(c.window_class), c.shown);
    ASSERT_NE(module.id(), 0u) << module.errors().toStdString();
    probe.WatchRootMessages();
    probe.ActivationRequests();  // forget earlier ones

    const ProgramResult run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.MessageBoxes().isEmpty()) << run.err.toStdString();
    // The running module was found by its window class, so it is made viewable instead of a second
    // copy being started.
    EXPECT_TRUE(probe.IsViewable(module.id()));
    // Only a hidden window is shown maximised; a shown one keeps its state.
    EXPECT_EQ(probe.NetWmState(module.id()).contains("_NET_WM_STATE_MAXIMIZED_HORZ"), !c.shown);
    const std::vector<uint32_t> requests = probe.ActivationRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), module.id()), requests.end());

    QThread::msleep(300);  // a module started by the updater would have told us by now
    EXPECT_TRUE(ReadStandInLog(log_).isEmpty());
  }
}
