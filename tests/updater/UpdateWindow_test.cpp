#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include "platform/os/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "support/ProgramRun.h"
#include "support/ScratchProgramTest.h"
#include "support/StandIns.h"
#include "support/TempDir.h"
#include "updater/TFrmAtuModulo.h"

using namespace test_support;
using updater::TFrmAtuModulo;

namespace {

// The window made as the program makes it, its program file "living" in a scratch folder.
class UpdateWindowTest : public ScratchProgramTest {
 protected:
};

void WaitUntil(const std::function<bool()>& done, int limit_ms) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The window with a source phase that only counts how often the run reached it.
class CountingWindow : public TFrmAtuModulo {
 public:
  using TFrmAtuModulo::TFrmAtuModulo;
  int runs = 0;

 protected:
  void AtualizaPeloCatalogo() override { ++runs; }
  void AtualizaPeloCompartilhamento() override { ++runs; }
};

}  // namespace

TEST_F(UpdateWindowTest, LayoutAsDesigned) {
  tmp_.write("kova.ini", "[KOVA]\nSHELL_MODULO=WIN2000\n");
  TFrmAtuModulo form(nullptr);
  form.DoCreate();
  EXPECT_EQ(updater::ShellModulo, "WIN2000");
  EXPECT_EQ(form.ClientWidth(), 532);
  EXPECT_EQ(form.ClientHeight(), 133);
  EXPECT_EQ(form.AlphaBlendValue(), 120);
  EXPECT_EQ(form.Caption(), "Verificando Atualizações de Módulos...");
  const Qt::WindowFlags flags = form.Widget()->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);

  const QColor navy(0, 0, 0x80), blue(0, 0, 0xFF);
  const struct {
    platform::ui::TLabel* label;
    int left, top;
    const char* text;
    QColor color;
  } labels[] = {{form.Label1, 11, 6, "Verificando Arquivos .ZIP:", navy},
                {form.lbArquivo, 18, 23, "...", blue},
                {form.Label2, 11, 38, "Copiando:", navy},
                {form.lbArquivo2, 18, 55, "...", blue},
                {form.Label3, 11, 70, "Descompactando:", navy},
                {form.lblDescompact, 18, 87, "...", blue}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.text);
    EXPECT_EQ(l.label->Left(), l.left);
    EXPECT_EQ(l.label->Top(), l.top);
    EXPECT_EQ(l.label->Caption(), QString::fromUtf8(l.text));
    EXPECT_EQ(l.label->FontColor(), l.color);
    EXPECT_TRUE(l.label->FontBold());
  }
  EXPECT_EQ(QRect(form.ProgressBar->Left(), form.ProgressBar->Top(), form.ProgressBar->Width(),
                  form.ProgressBar->Height()),
            QRect(12, 104, 505, 21));
  EXPECT_EQ(form.ProgressBar->TotalParts(), 0);
  EXPECT_EQ(form.ProgressBar->PartsComplete(), 0);
  EXPECT_EQ(
      QRect(form.Image1->Left(), form.Image1->Top(), form.Image1->Width(), form.Image1->Height()),
      QRect(447, 2, 79, 79));
  EXPECT_FALSE(form.Memo1->Visible());
  EXPECT_GE(form.SpeedButton1->Top(), form.ClientHeight());  // below the visible area
  EXPECT_EQ(form.Timer1->Interval(), 2000);
  EXPECT_TRUE(form.Timer1->Enabled());
  EXPECT_TRUE(boxes_.empty());

  // A picture of the window for people to look at.
  form.Show();
  QDir().mkpath(KOVA_BINARY_DIR "/screenshots");
  EXPECT_TRUE(form.Widget()->grab().save(KOVA_BINARY_DIR "/screenshots/update-window.png"));
  form.DoDestroy();
}

TEST_F(UpdateWindowTest, NoSettingsFileLeavesTheLaunchSettingEmpty) {
  updater::ShellModulo = "stale";
  TFrmAtuModulo form(nullptr);
  form.DoCreate();
  EXPECT_EQ(updater::ShellModulo, "");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UpdateWindowTest, TimerStartsTheRunOnceAndTheRunClosesTheWindow) {
  // A run that ends normally: a failing run turns the timer off on its way out as well.
  ScopedEnv no_display("DISPLAY", QString());  // no other test's module window is found
  platform::ui::Application().SetExitCode(0);
  CountingWindow form(nullptr);
  form.DoCreate();
  form.Timer1->SetInterval(50);  // the designed two seconds are checked above
  form.Show();
  WaitUntil([&] { return !form.Visible(); }, 10000);
  EXPECT_FALSE(form.Visible());
  WaitUntil([] { return false; }, 600);  // a dozen more intervals
  EXPECT_EQ(form.runs, 1);
  EXPECT_EQ(platform::ui::Application().ExitCode(), 0);
  EXPECT_FALSE(form.Timer1->Enabled());
}

TEST(UpdaterProgram, AloneInAnEmptyFolderItWaitsTwoSecondsRunsAndStopsOnTheMissingList) {
  // No update database and no module list: the mirror cannot start, the run stops with one
  // message, the window closes and the program ends with status 1.
  TempDir tmp;
  ASSERT_TRUE(QFile::copy(UpdaterProgram(), tmp.file("Ventrelo")));
  QFile::setPermissions(tmp.file("Ventrelo"), QFile::ReadOwner | QFile::ExeOwner);
  const ProgramResult run =
      RunProgram(tmp.file("Ventrelo"), {"a", "b c"}, tmp.path(), HeadlessEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.MessageBoxes().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.MessageBoxes()[0].contains("MODULOS.DAT"));
  EXPECT_EQ(run.err, run.MessageBoxes()[0] + "\n");  // that, and nothing else
  EXPECT_GE(run.elapsed_ms, 1900);  // the timer fires two seconds after start, not before

  // Without a display, headless without being told so: the box is written, never waited on.
  QProcessEnvironment no_display = HeadlessEnvironment();
  no_display.remove("ATUALIZADOR_HEADLESS");
  const ProgramResult untold =
      RunProgram(tmp.file("Ventrelo"), {}, tmp.path(), no_display, 20000);
  EXPECT_EQ(untold.exit_code, 1);
  EXPECT_EQ(untold.err, run.err);

  // Terminal-services mode with a per-user folder that cannot be made ends the same way.
  tmp.write("KOVA.INI", "[KOVA]\nTERMINAL_SERVICES=S\n");
  tmp.write("bloqueio", "x");
  QProcessEnvironment env = HeadlessEnvironment();
  env.insert("APPDATA", tmp.file("bloqueio/perfil"));
  const ProgramResult ts = RunProgram(tmp.file("Ventrelo"), {}, tmp.path(), env);
  EXPECT_EQ(ts.exit_code, 1);
  EXPECT_EQ(ts.MessageBoxes().size(), 1) << ts.err.constData();
  EXPECT_FALSE(ts.crashed);
}
