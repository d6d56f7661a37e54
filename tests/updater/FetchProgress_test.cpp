// The bar while a large stored file is fetched from the update database: the real updater on
// the X server, stopped half-way through the fetch, and its window as the server shows it.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "EndToEndFixture.h"
#include "support/XProbe.h"

using namespace test_support;

namespace {

// The biggest partly written temporary file in the folder; -1 when there is none.
qint64 BiggestTemporaryFile(const QString& folder) {
  qint64 biggest = -1;
  for (const QFileInfo& f : QDir(folder).entryInfoList({".kova-tmp-*"}, QDir::Files | QDir::Hidden))
    biggest = std::max(biggest, f.size());
  return biggest;
}

// The share of the bar's width painted in its fill colour, along a row above its text.
double BarFilled(const QImage& window) {
  const QRect bar(12, 104, 505, 21);  // where the window lays its bar out
  const int y = bar.top() + 3;
  int filled = 0, inner = 0;
  for (int x = bar.left() + 1; x < bar.right(); ++x, ++inner)
    if (window.pixelColor(x, y) == QColor(0x00, 0x00, 0x80)) ++filled;
  return double(filled) / inner;
}

}  // namespace

TEST_F(EndToEndTest, WhileALargeStoredFileIsFetchedTheBarShowsHowFarItHasGot) {
  XProbe probe;
  KOVA_REQUIRE_X_DISPLAY(probe);
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  const qint64 size = 400ll << 20;
  StoreBlob(Database(),
            "INSERT INTO ATUALIZACAO VALUES ('1', 'grande.dll', 'Biblioteca grande', 'grande', "
            "'.dll', '0', ?)",
            uint64_t(size));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  QProcessEnvironment shown = QProcessEnvironment::systemEnvironment();
  shown.remove("ATUALIZADOR_HEADLESS");
  shown.insert("STANDIN_LOG", log_);

  QProcess updater;
  updater.setProcessEnvironment(shown);
  updater.setWorkingDirectory(exe_);
  updater.start(exe_ + "/Ventrelo", {});
  ASSERT_TRUE(updater.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  while (BiggestTemporaryFile(exe_) < size / 2 && clock.elapsed() < 60000 &&
         updater.state() == QProcess::Running)
    QThread::usleep(500);
  ::kill(pid_t(updater.processId()), SIGSTOP);
  const qint64 written = BiggestTemporaryFile(exe_);

  const std::vector<uint32_t> windows = probe.ViewableWindowsOf(updater.processId());
  QImage picture;
  if (windows.size() == 1) picture = probe.Grab(windows[0]);
  ::kill(pid_t(updater.processId()), SIGCONT);
  ASSERT_TRUE(updater.waitForFinished(60000));
  EXPECT_EQ(updater.exitCode(), 0);
  EXPECT_EQ(QFileInfo(exe_ + "/grande.dll").size(), size);

  ASSERT_GT(written, 0) << "stopped outside the fetch";
  ASSERT_LT(written, size) << "stopped outside the fetch";
  ASSERT_FALSE(picture.isNull());
  QDir().mkpath(KOVA_BINARY_DIR "/screenshots");
  EXPECT_TRUE(picture.save(KOVA_BINARY_DIR "/screenshots/fetch-progress.png"));
  const double filled = BarFilled(picture);
  EXPECT_GT(filled, 0.05) << "the bar did not move while " << written << " bytes came";
  EXPECT_LT(filled, 0.95);
}
