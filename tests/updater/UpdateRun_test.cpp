// The update run inside this process, its source phase replaced by one that "replaces" the
// files a test names, the installers and the module being real programs (stand-ins).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <array>
#include <csignal>
#include <functional>

#include "platform/os/FolderLock.h"
#include "platform/os/Process.h"
#include "platform/os/Spawn.h"
#include "platform/ui/MessageBox.h"
#include "support/LockHolder.h"
#include "support/QtPrint.h"
#include "support/ScratchProgramTest.h"
#include "support/StandIns.h"
#include "support/TempDir.h"
#include "updater/TFrmAtuModulo.h"

using namespace test_support;

namespace {

using Flags = std::array<bool, 6>;  // AUXLIB, KALDEN8, MIRVO8, PELTA8, VORDESETUP, DBSETUP

// Replaces both source phases. The catalogue phase only counts its runs. The share phase counts,
// calls on_mirror, and then marks each name in replaced through MarcaInstaladores, as a copied
// file would. The rest of the run therefore sees those installers as pending.
class MarkingWindow : public updater::TFrmAtuModulo {
 public:
  using TFrmAtuModulo::TFrmAtuModulo;
  QStringList replaced;
  int catalogue_runs = 0;
  int mirror_runs = 0;
  std::function<void()> on_mirror;
  // Same order as Flags, so a case can compare all six flags at once.
  Flags Pending() const { return {FAuxlib, FKalden8, FMirvo8, FPelta8, FVordeSetup, FDbSetup}; }
  bool TerminalServices() const { return FTerminalServices; }

 protected:
  void AtualizaPeloCatalogo() override { ++catalogue_runs; }
  void AtualizaPeloCompartilhamento() override {
    ++mirror_runs;
    if (on_mirror) on_mirror();
    for (const QString& name : replaced) MarcaInstaladores(name);
  }
};

class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Returns false so the label still gets and handles every paint it counts.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The order in which the run is expected to start them. DBSETUP.exe is left out because marking it
// changes how the run ends.
const QStringList kInstallers = {"AUXLIB.exe", "KALDEN8.exe", "MIRVO8.exe", "PELTA8.exe",
                                 "VORDESETUP.exe"};

class UpdateRunTest : public ScratchProgramTest {
 protected:
  void Install(const QStringList& names) {
    for (const QString& name : names)
      ASSERT_FALSE(InstallProgram(StandInProgram(), tmp_.path(), name).isEmpty());
  }
  QList<StandInRun> Runs() const { return ReadStandInLog(log_); }
  // The module is not waited for: its record comes when it comes.
  QList<StandInRun> RunsOnceStarted(const QString& name) const {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      const QList<StandInRun> runs = Runs();
      for (const StandInRun& run : runs)
        if (run.name == name || clock.elapsed() > 10000) return runs;
      QThread::msleep(20);
    }
  }
  static QStringList Names(const QList<StandInRun>& runs) {
    QStringList names;
    for (const StandInRun& run : runs) names << run.name;
    return names;
  }

  QString log_ = tmp_.file("standin.log");
  // Declared after log_, so it is built from the path already set.
  ScopedEnv log_env_{"STANDIN_LOG", log_};
  // Cleared by default, so only cases that set a domain get the installers tied to one.
  ScopedEnv domain_{"USERDOMAIN", QString()};
  // Module windows are looked for on the display; this process's runs must not find those of
  // tests running beside it.
  ScopedEnv display_{"DISPLAY", QString()};
};

}  // namespace

TEST_F(UpdateRunTest, MarcaInstaladoresMarksByNameAndTheMakersOwnOnlyInTheMakersDomains) {
  const struct {
    const char* name;
    const char* domain;
    Flags pending;
  } cases[] = {
      {" auxlib.exe ", nullptr, {true, false, false, false, false, false}},
      {"AuxLib.Exe", "CLIENTE", {true, false, false, false, false, false}},
      {"vordesetup.EXE", nullptr, {false, false, false, false, true, false}},
      {"DbSetup.exe", nullptr, {false, false, false, false, false, true}},
      {"KALDEN8.EXE", nullptr, {}},
      {"KALDEN8.EXE", "CLIENTE", {}},
      {"kalden8.exe", "VARNHOLT", {false, true, false, false, false, false}},
      {"MIRVO8.EXE", " varnholtlocal ", {false, false, true, false, false, false}},
      {"Pelta8.exe", "VARNHOLTDC", {false, false, false, true, false, false}},
      {"AUXLIB.EXE.bak", "VARNHOLT", {}},
      {"AUXLIB", "VARNHOLT", {}},
      {"KOVA8.exe", "VARNHOLT", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " domain " + (c.domain ? c.domain : "(unset)"));
    ScopedEnv domain("USERDOMAIN", c.domain ? QString::fromLatin1(c.domain) : QString());
    MarkingWindow form(nullptr);
    form.MarcaInstaladores(QString::fromLatin1(c.name));
    EXPECT_EQ(form.Pending(), c.pending);
  }
}

TEST_F(UpdateRunTest, MarkedInstallersRunInTheirOrderEachAwaitedThenTheModuleStarts) {
  const struct {
    const char* domain;
    QStringList ran;
  } cases[] = {
      {"VARNHOLT", kInstallers},
      {nullptr, {"AUXLIB.exe", "VORDESETUP.exe"}},  // the maker's own stay out elsewhere
  };
  Install(kInstallers + QStringList{"DBSETUP.exe", "KOVA8.exe"});
  ScopedEnv slow("STANDIN_SLEEP_MS", "150");  // long enough to overlap if nobody waited
  // The module is not slowed, so its record comes soon after the run.
  ScopedEnv quick_module("STANDIN_SLEEP_MS_KOVA8_EXE", "0");
  // These stand in for the updater's own command line.
  platform::os::SetCommandLineArguments({"x", "y z"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain ? c.domain : "(unset)");
    ScopedEnv domain("USERDOMAIN", c.domain ? QString::fromLatin1(c.domain) : QString());
    QFile::remove(log_);
    tmp_.write("ATUALIZA.DAT", "1");
    MarkingWindow form(nullptr);
    form.DoCreate();
    form.Show();
    // Listed in reverse run order, with mixed case and a leading space, so the order seen must
    // come from the updater and not from marking.
    form.replaced = {"vordesetup.exe", "PELTA8.EXE", "mirvo8.exe", "kalden8.exe", " auxlib.exe"};
    form.SpeedButton1Click(form.SpeedButton1);

    // Back from the run: every installer it ran has ended (the module may be starting).
    QList<StandInRun> installers = Runs();
    installers.removeIf([](const StandInRun& run) { return run.name == u"KOVA8.exe"; });
    ASSERT_EQ(Names(installers), c.ran);
    for (qsizetype i = 0; i < installers.size(); ++i) {
      SCOPED_TRACE(installers[i].name.toStdString());
      EXPECT_EQ(installers[i].argv,
                (QStringList{tmp_.file(installers[i].name), "/SILENT", "/NORESTART"}));
      EXPECT_EQ(installers[i].cwd, tmp_.path());
      // With 150 ms sleeps, installers that were not awaited would overlap, and one would start
      // before the previous one ended.
      EXPECT_GE(installers[i].end_ns, installers[i].start_ns);
      if (i > 0) {
        EXPECT_GE(installers[i].start_ns, installers[i - 1].end_ns);
      }
    }
    EXPECT_FALSE(QFile::exists(tmp_.file("ATUALIZA.DAT")));
    EXPECT_EQ(form.mirror_runs, 1);
    EXPECT_EQ(form.catalogue_runs, 0);
    // The run hides the window and stops Timer1.
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Timer1->Enabled());

    // Then the module, with the updater's own arguments cut by the Windows rules.
    const QList<StandInRun> all = RunsOnceStarted("KOVA8.exe");
    ASSERT_EQ(Names(all), c.ran + QStringList{"KOVA8.exe"});
    EXPECT_EQ(all.last().argv, (QStringList{tmp_.file("KOVA8.exe"), "x", "y", "z"}));
    EXPECT_GE(all.last().start_ns, installers.last().end_ns);
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(UpdateRunTest, MissingOrCrashingInstallersAreSkippedSilently) {
  ScopedEnv domain("USERDOMAIN", "VARNHOLT");
  Install({"KALDEN8.exe", "MIRVO8.exe", "VORDESETUP.exe", "KOVA8.exe"});
  tmp_.write("PELTA8.exe", "not a program");  // there, but cannot be started
  ScopedEnv crash("STANDIN_CRASH_KALDEN8_EXE", "1");
  ScopedEnv fails("STANDIN_EXIT_MIRVO8_EXE", "3");
  MarkingWindow form(nullptr);
  // AUXLIB is marked but not installed, PELTA8 cannot start, KALDEN8 crashes and MIRVO8 exits with
  // 3. Only the three that started are logged, the run still opens the module, and no box appears.
  form.replaced = {"AUXLIB.EXE", "KALDEN8.EXE", "MIRVO8.EXE", "PELTA8.EXE", "VORDESETUP.EXE"};
  form.SpeedButton1Click(form.SpeedButton1);
  EXPECT_EQ(Names(RunsOnceStarted("KOVA8.exe")),
            (QStringList{"KALDEN8.exe", "MIRVO8.exe", "VORDESETUP.exe", "KOVA8.exe"}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UpdateRunTest, TheDatabaseServerInstallerEndsTheRunUnawaitedAndNoModuleOpens) {
  // No module in the folder: opening one would show that it is missing.
  Install({"AUXLIB.exe", "DBSETUP.exe"});
  ScopedEnv long_setup("STANDIN_SLEEP_MS_DBSETUP_EXE", "60000");
  tmp_.write("ATUALIZA.DAT", "1");
  // The run reads this setting, as TerminalServices() shows below.
  tmp_.write("KOVA.INI", "[KOVA]\nTERMINAL_SERVICES=S\n");
  MarkingWindow form(nullptr);
  form.Show();
  // DBSETUP is marked first, yet AUXLIB still runs before it.
  form.replaced = {"dbsetup.EXE", "AUXLIB.EXE"};
  form.SpeedButton1Click(form.SpeedButton1);
  EXPECT_TRUE(form.TerminalServices());
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(QFile::exists(tmp_.file("ATUALIZA.DAT")));
  EXPECT_TRUE(boxes_.empty());

  const QList<StandInRun> runs = RunsOnceStarted("DBSETUP.exe");
  ASSERT_EQ(Names(runs), (QStringList{"AUXLIB.exe", "DBSETUP.exe"}));
  EXPECT_EQ(runs[1].argv, (QStringList{tmp_.file("DBSETUP.exe"), "/SILENT", "/NORESTART"}));
  EXPECT_EQ(runs[1].cwd, tmp_.path());
  // The run came back while the installer still runs.
  EXPECT_EQ(runs[1].end_ns, -1);
  // The installer process still exists, in state S.
  EXPECT_EQ(ProcessState(runs[1].pid), 'S');
  // It holds its installer's lock, although the run that started it is over.
  bool held = false;
  // held is set only inside the callback, and the callback kills the installer, so the lock
  // constructor can go on.
  const platform::os::FolderLock lock(tmp_.path(), platform::os::InstallerLockName("DBSETUP.exe"),
                                      [&] {
                                        held = true;
                                        ::kill(runs[1].pid, SIGKILL);
                                      });
  EXPECT_TRUE(held);
  // 128 + SIGKILL is how the wait reports a death by that signal.
  EXPECT_EQ(platform::os::WaitForProgram(runs[1].pid), 128 + SIGKILL);
}

TEST_F(UpdateRunTest, WhileAnotherRunDoesItsFileWorkTheWindowSaysSoAndRepaints) {
  Install({"KOVA8.exe"});
  MarkingWindow form(nullptr);
  form.DoCreate();
  form.Show();
  PaintCounter counter;
  form.Label1->Widget()->installEventFilter(&counter);
  // Another holder keeps the run lock for 1500 ms, so the run waits with the window shown.
  LockHolder other(tmp_.file(".kova-update.lock"), 1500);
  ASSERT_TRUE(other.Held());

  QString caption_meanwhile;
  int paints_before = -1, paints_after = -1;
  // At 300 ms, during the wait, the caption is read and a repaint is requested. A higher count by
  // 700 ms shows that events are handled while the run waits.
  QTimer::singleShot(300, &counter, [&] {
    caption_meanwhile = form.Label1->Caption();
    paints_before = counter.paints;
    form.Label1->Widget()->update();
  });
  QTimer::singleShot(700, &counter, [&] { paints_after = counter.paints; });
  // The mirror starts after the other process let go, though that one may not have ended yet.
  qint64 mirror_ns = -1;
  form.on_mirror = [&] { mirror_ns = test_support::NowNs(); };
  form.SpeedButton1Click(form.SpeedButton1);

  EXPECT_EQ(caption_meanwhile, "Aguardando outra atualização neste computador...");
  EXPECT_GT(paints_after, paints_before);
  EXPECT_GT(mirror_ns, other.ReleasedNs());
  // After the wait, the caption moves on to the share phase.
  EXPECT_EQ(form.Label1->Caption(), "Verificando Arquivos .ZIP:");
  EXPECT_EQ(Names(RunsOnceStarted("KOVA8.exe")), QStringList{"KOVA8.exe"});
}

TEST_F(UpdateRunTest, AnInstallerAnotherRunIsRunningStartsOnlyOnceThatOneHasEnded) {
  Install({"AUXLIB.exe", "VORDESETUP.exe", "KOVA8.exe"});
  // The per-installer lock is named after the installer and held for 800 ms. AUXLIB may start only
  // after its release, and the order with VORDESETUP stays the same.
  LockHolder other(tmp_.file(".kova-install-AUXLIB.exe.lock"), 800);
  ASSERT_TRUE(other.Held());
  MarkingWindow form(nullptr);
  form.replaced = {"AUXLIB.EXE", "VORDESETUP.EXE"};
  form.SpeedButton1Click(form.SpeedButton1);
  const QList<StandInRun> runs = RunsOnceStarted("KOVA8.exe");
  ASSERT_EQ(Names(runs), (QStringList{"AUXLIB.exe", "VORDESETUP.exe", "KOVA8.exe"}));
  EXPECT_GT(runs[0].start_ns, other.ReleasedNs());
}
