// The update window unpacking real archives made by 7-Zip, its progress handlers, and what
// happens when the archive component cannot be made.
#include <archive.h>
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/archive/ArchiveReader.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/MessageBox.h"
#include "support/ScratchProgramTest.h"
#include "support/SevenZipTool.h"
#include "support/TempDir.h"
#include "updater/TFrmAtuModulo.h"

using namespace test_support;
using updater::TFrmAtuModulo;

namespace {

class DescompactaTest : public ScratchProgramTest {
 protected:
  // Restores the real format support after tests that replace it, before the base fixture cleans
  // up.
  void TearDown() override {
    platform::archive::SetFormatSupportForTesting(nullptr);
    ScratchProgramTest::TearDown();
  }
  // A module archive in src/: a program and a file in a folder.
  QString PackModule(const QString& name, const QStringList& switches = {}) {
    // These two files, 1500*1024 bytes plus the seven bytes of "Leia-me", are what the tests add
    // up as the bar total.
    WriteFile(tmp_.file("src/Modulo.exe"), FakeProgramStub(1500 * 1024, 5));
    WriteFile(tmp_.file("src/ajuda/leia.txt"), "Leia-me");
    QStringList arguments{"a", "-bd"};
    // Runs from src with "*", so the archive holds Modulo.exe and ajuda/leia.txt under relative
    // names.
    arguments << switches << tmp_.file(name) << "*";
    Run7zz(tmp_.file("src"), arguments);
    return tmp_.file(name);
  }
};

TEST_F(DescompactaTest, UnpacksIntoTheFolderAndLeavesAFullBar) {
  const QString archive = PackModule("Modulo.zip", {"-t7z"});  // 7z data under a .zip name
  TFrmAtuModulo form(nullptr);
  form.DoCreate();
  // The bar is set beforehand to show that unpacking resets both its total and its progress.
  form.ProgressBar->SetTotalParts(7);
  form.ProgressBar->SetPartsComplete(3);

  EXPECT_TRUE(form.Descompacta_arquivo(tmp_.file("exe") + u'/', archive));

  EXPECT_EQ(ReadFile(tmp_.file("exe/Modulo.exe")), ReadFile(tmp_.file("src/Modulo.exe")));
  EXPECT_EQ(ReadFile(tmp_.file("exe/ajuda/leia.txt")), "Leia-me");
  EXPECT_EQ(form.lblDescompact->Caption(), " ...");
  // Total parts equal the sum of the unpacked file sizes. That sum fits an int, so the hint is the
  // same number.
  const int total = 1500 * 1024 + 7;
  EXPECT_EQ(form.ProgressBar->TotalParts(), total);
  EXPECT_EQ(form.ProgressBar->Hint(), QString::number(total));
  EXPECT_EQ(form.ProgressBar->PartsComplete(), total);
  EXPECT_TRUE(boxes_.empty());
  form.DoDestroy();
}

TEST_F(DescompactaTest, ANonArchiveGivesFalseAndStillEndsTheLabel) {
  // Unlike the 7z data under a .zip name above, real zip data is refused, so acceptance follows
  // the data, not the name.
  const QString zip = PackModule("Real.zip", {"-tzip"});
  TFrmAtuModulo form(nullptr);
  form.DoCreate();
  form.lblDescompact->SetCaption("antes");
  EXPECT_FALSE(form.Descompacta_arquivo(tmp_.file("exe"), zip));
  // A missing archive also gives false instead of throwing.
  EXPECT_FALSE(form.Descompacta_arquivo(tmp_.file("exe"), tmp_.file("falta.zip")));
  EXPECT_EQ(form.lblDescompact->Caption(), " ...");
  // The destination may be missing or empty, but nothing may have been unpacked into it.
  EXPECT_FALSE(QDir(tmp_.file("exe")).exists() && !QDir(tmp_.file("exe")).isEmpty());
}

TEST_F(DescompactaTest, HandlersMoveTheLabelAndTheBar) {
  TFrmAtuModulo form(nullptr);
  form.DoCreate();
  form.lblDescompact->SetCaption("antes");
  // A total above the int range caps the bar and keeps the full total in the hint, just as
  // ProgressStart does.
  form.SevenZipPreProgress(nullptr, 3000000000);
  EXPECT_EQ(form.ProgressBar->TotalParts(), 2147483647);
  EXPECT_EQ(form.ProgressBar->PartsComplete(), 0);
  EXPECT_EQ(form.ProgressBar->Hint(), "3000000000");

  // A blank name leaves the label unchanged but still moves the bar: 1500000000 of 3000000000
  // gives 1073741823.5, which rounds half to even to 1073741824.
  form.SevenZipProgress(nullptr, " \t ", 1500000000, 0);
  EXPECT_EQ(form.lblDescompact->Caption(), "antes");
  EXPECT_EQ(form.ProgressBar->PartsComplete(), 1073741824);

  // A shown name gets a leading space and keeps its own trailing space.
  form.SevenZipProgress(nullptr, "/exe/Modulo.exe ", 3000000000, 10);
  EXPECT_EQ(form.lblDescompact->Caption(), " /exe/Modulo.exe ");
  EXPECT_EQ(form.ProgressBar->PartsComplete(), 2147483647);

  // Adding a file changes only the label; the bar stays full.
  form.SevenZipAddfile(nullptr, "novo.exe", 5);
  EXPECT_EQ(form.lblDescompact->Caption(), " novo.exe");
  EXPECT_EQ(form.ProgressBar->PartsComplete(), 2147483647);
}

// Replaces the format setup and returns ARCHIVE_FATAL, so the 7z reader cannot be made.
int NoSevenZip(struct archive*) {
  return ARCHIVE_FATAL;
}

TEST_F(DescompactaTest, WithoutTheArchiveLibraryCreationIsReportedAndUnpackingFails) {
  platform::archive::SetFormatSupportForTesting(&NoSevenZip);
  TFrmAtuModulo form(nullptr);
  form.DoCreate();
  // Creation reports the missing component in one message box instead of failing.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].contains(
      "Could not load CreateObject function from 7za.dll\r\nPerhaps 7za.dll not found"))
      << boxes_[0].toStdString();

  const QString archive = PackModule("Modulo.7z");
  // The form still exists, but unpacking must throw; reaching ADD_FAILURE means the call returned
  // instead.
  try {
    form.Descompacta_arquivo(tmp_.file("exe"), archive);
    ADD_FAILURE() << "unpacked without a component";
  } catch (const platform::rtl::Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Ocorreram problemas!!!\rErro: ")) << e.what();
  }
  EXPECT_FALSE(QFile::exists(tmp_.file("exe/Modulo.exe")));
}

}  // namespace

TEST_F(DescompactaTest, ThreadsThatDecodeAreCappedByTheSetting) {
  // hardware_concurrency may return 0, so the expected thread count is at least one.
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const struct {
    const char* value;  // nullptr: unset
    int threads;
  } cases[] = {{nullptr, cores}, {"1", 1}, {"64", cores}, {"0", cores},
               {"-2", cores},    {"dois", cores}, {"", cores}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("ATUALIZADOR_THREADS", c.value, 1);
    else
      unsetenv("ATUALIZADOR_THREADS");
    TFrmAtuModulo form(nullptr);
    form.DoCreate();
    ASSERT_NE(form.Descompactador(), nullptr);
    EXPECT_EQ(form.Descompactador()->DecodingThreads(), c.threads) << (c.value ? c.value : "unset");
  }
  // Cleared so that later tests in the same program start without the setting.
  unsetenv("ATUALIZADOR_THREADS");
}
