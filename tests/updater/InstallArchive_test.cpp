// Installing a received archive in the update window: a module that is running is ended only
// once the whole archive is staged, and an archive that fails on the way changes nothing but
// its own absence, so the next try installs it whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QThread>

#include "platform/os/Disk.h"
#include "support/FaultyDisk.h"
#include "support/ScratchProgramTest.h"
#include "support/SevenZipTool.h"
#include "support/StandIns.h"
#include "updater/TFrmAtuModulo.h"

using namespace test_support;

namespace {

// name -> bytes of every file in the folder and below it, hidden ones included.
QMap<QString, QByteArray> Contents(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path.mid(folder.size() + 1)] = ReadFile(path);
  }
  return files;
}

class InstallArchiveTest : public ScratchProgramTest {
 protected:
  void SetUp() override {
    ScratchProgramTest::SetUp();
    // The installed module, running, with its library and the archive they came from.
    InstallProgram(StandInProgram(), tmp_.path(), "Modulo.exe");
    tmp_.write("lib.dll", "lib velha");
    tmp_.write("Modulo.zip", "arquivo velho");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STANDIN_SLEEP_MS", "60000");
    module_.setProcessEnvironment(env);
    module_.start(tmp_.file("Modulo.exe"), {});
    ASSERT_TRUE(module_.waitForStarted());

    const QString work = tmp_.file("arquivar");
    WriteFile(work + "/betaModulo.exe", FakeProgramStub(1 << 20, 3));
    WriteFile(work + "/modulo.exe", FakeProgramStub(2 << 20, 4));
    WriteFile(work + "/ajuda/LIB.DLL", PseudoRandomBytes(2 << 20, 5));  // a folder of its own
    WriteFile(work + "/lib.dll", PseudoRandomBytes(2 << 20, 6));
    ASSERT_TRUE(Run7zz(work, {"a", "-bd", tmp_.file("novo.7z"), "*"}));
    novo_ = ReadFile(tmp_.file("novo.7z"));
    QDir(work).removeRecursively();
    QFile::remove(tmp_.file("novo.7z"));
  }
  void TearDown() override {
    module_.kill();
    module_.waitForFinished();
    ScratchProgramTest::TearDown();
  }
  // What a source phase does: the archive arrives under its temporary name and is installed.
  void Receive(updater::TFrmAtuModulo& form) {
    const QString received = tmp_.file(".kova-tmp-recebido-Modulo.zip");
    WriteFile(received, novo_);
    form.InstalaCompactado("Modulo.zip", "Modulo", received);
  }

  QProcess module_;
  QByteArray novo_;
};

}  // namespace

TEST_F(InstallArchiveTest, AFullDiskWhileStagingEndsNothingAndChangesNothingThenANewTryIsWhole) {
  updater::TFrmAtuModulo form(nullptr);
  form.DoCreate();
  QMap<QString, QByteArray> expected = Contents(tmp_.path());
  {
    FaultyDisk disk(3 << 20);  // fills up in the middle of the archive
    platform::os::ScopedDisk scoped(disk);
    Receive(form);
  }
  QThread::msleep(200);
  EXPECT_TRUE(ProcessAlive(pid_t(module_.processId()))) << "the module was ended for nothing";
  expected.remove("Modulo.zip");  // gone, so that the next run fetches it again
  EXPECT_EQ(Contents(tmp_.path()), expected);
  EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});

  Receive(form);
  EXPECT_TRUE(WaitForProcessEnd(pid_t(module_.processId()))) << "the module was not ended";
  expected = {{"Modulo.exe", FakeProgramStub(1 << 20, 3)},  // the beta program took its name
              {"lib.dll", PseudoRandomBytes(2 << 20, 6)},
              {"ajuda/LIB.DLL", PseudoRandomBytes(2 << 20, 5)},
              {"Modulo.zip", novo_}};
  EXPECT_EQ(Contents(tmp_.path()), expected);
  EXPECT_EQ(form.ProgressBar->PartsComplete(), 0);
  form.DoDestroy();
}

namespace {

// The window with the terminal-services flag that a run would have taken from KOVA.INI.
class TerminalServicesWindow : public updater::TFrmAtuModulo {
 public:
  using TFrmAtuModulo::TFrmAtuModulo;
  void SetTerminalServices(bool on) { FTerminalServices = on; }
};

class EndingModulesTest : public ScratchProgramTest {};

}  // namespace

TEST_F(EndingModulesTest, WhichRunningModulesAnInstallationEndsAndWhichArchivesItUnpacks) {
  // Module names no other test runs: installing ends every running copy of the name.
  const struct {
    const char* base;  // runs from the folder as <base>.exe; its archive is <base>.zip
    bool terminal_services;
    bool ended;
    bool unpacked;  // else the archive and the program are removed, nothing unpacked
  } cases[] = {
      {"Ficha", false, true, true},
      {"Sessao", true, false, true},           // other users' sessions run it
      {"RizaRerAderuri", false, false, true},  // kept open for other sessions
      {"betaRelatorio", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const QString base = c.base;
    InstallProgram(StandInProgram(), tmp_.path(), base + ".exe");
    tmp_.write(base + ".zip", "arquivo instalado antes");
    QProcess module;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STANDIN_SLEEP_MS", "60000");
    module.setProcessEnvironment(env);
    module.start(tmp_.file(base + ".exe"), {});
    ASSERT_TRUE(module.waitForStarted());

    const QString work = tmp_.file("arquivar");
    WriteFile(work + "/" + base + ".txt", "so a descompactacao traz");
    ASSERT_TRUE(Run7zz(work, {"a", "-bd", "novo.7z", base + ".txt"}));
    const QString received = tmp_.file(".kova-tmp-recebido-" + base + ".zip");
    ASSERT_TRUE(QFile::rename(work + "/novo.7z", received));
    QDir(work).removeRecursively();

    TerminalServicesWindow form(nullptr);
    form.DoCreate();
    form.SetTerminalServices(c.terminal_services);
    form.InstalaCompactado(base + ".zip", base, received);
    if (c.ended) {
      EXPECT_TRUE(WaitForProcessEnd(pid_t(module.processId()))) << "not ended";
    } else {
      QThread::msleep(200);
      EXPECT_TRUE(ProcessAlive(pid_t(module.processId()))) << "ended";
    }
    EXPECT_EQ(QFile::exists(tmp_.file(base + ".txt")), c.unpacked);
    EXPECT_EQ(QFile::exists(tmp_.file(base + ".zip")), c.unpacked);
    EXPECT_EQ(QFile::exists(tmp_.file(base + ".exe")), c.unpacked);
    EXPECT_FALSE(QFile::exists(received));
    form.DoDestroy();
    module.kill();
    module.waitForFinished();
  }
}
