// Whole runs of the real updater against what an attacker or an unlucky administrator puts in
// its way: the program file replaced during the run, names that would replace the program or
// the folder's bookkeeping, a catalogue row without its stored file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <functional>

#include "EndToEndFixture.h"
#include "support/PeFile.h"

using namespace test_support;

namespace {

QStringList RefusedOrFailed(const QList<QJsonObject>& record) {
  QStringList names;
  for (const QJsonObject& line : EventsOf(record, "file"))
    if (line["action"] != "fetched" && line["action"] != "copied" && line["action"] != "unpacked")
      names << line["action"].toString() + " " + line["name"].toString();
  return names;
}

}  // namespace

TEST_F(EndToEndTest, AProgramFileReplacedDuringTheRunLeavesTheRunInItsOwnFolder) {
  const QString share = Share("lib.dll              Biblioteca\r\n");
  WriteFile(share + "/LIB.DLL", "biblioteca");
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  tmp_.write("Sist/KOVA_8/ATUALIZA.DAT", "1");
  // The folder the program is started from holds a module and a marker of its own.
  const QString elsewhere = tmp_.file("outra");
  QDir().mkpath(elsewhere);
  InstallProgram(StandInProgram(), elsewhere, "KOVA8.exe");
  WriteFile(elsewhere + "/ATUALIZA.DAT", "1");

  QProcess updater;
  updater.setProcessEnvironment(env_);
  updater.setWorkingDirectory(elsewhere);
  updater.start(exe_ + "/Ventrelo", {});
  ASSERT_TRUE(updater.waitForStarted());
  // Replaced while it starts or waits for its timer, as a new version would be put in place:
  // the running program's file is gone, another one has its name.
  QDir().mkpath(tmp_.file("nova"));
  ASSERT_FALSE(InstallProgram(UpdaterProgram(), tmp_.file("nova"), "Ventrelo").isEmpty());
  ASSERT_TRUE(QFile::remove(exe_ + "/Ventrelo"));
  ASSERT_TRUE(QFile::rename(tmp_.file("nova/Ventrelo"), exe_ + "/Ventrelo"));
  ASSERT_TRUE(updater.waitForFinished(30000));
  EXPECT_EQ(updater.exitCode(), 0) << updater.readAllStandardError().constData();

  EXPECT_EQ(ReadFile(exe_ + "/LIB.DLL"), "biblioteca");
  EXPECT_FALSE(QFile::exists(exe_ + "/ATUALIZA.DAT"));
  EXPECT_FALSE(QFile::exists(elsewhere + "/LIB.DLL"));
  EXPECT_TRUE(QFile::exists(elsewhere + "/ATUALIZA.DAT"));
  const QList<StandInRun> runs = ReadStandInLog(log_);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].exe, exe_ + "/KOVA8.exe");
}

TEST_F(EndToEndTest, NoSourceReplacesTheProgramOrTheFoldersBookkeeping) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  AddRow("1", "Ventrelo", "Ventrelo", "", "0", "nao sou o atualizador");
  AddRow("2", "VENTRELO", "VENTRELO", "", "0", "nem eu");
  AddRow("3", ".kova-update.log", ".kova-update", ".log", "0", "{}");
  AddRow("4", "modulo.exe", "Modulo", ".zip", "0",
         Archive({{"modulo.exe", MakePeWithVersion(1, 0, 0, 1)}, {"Ventrelo", "por dentro"}}));
  // A row without its stored file: the program in the folder is older, and stays.
  RunStatements(Database(), {"INSERT INTO ATUALIZACAO VALUES ('5', 'lib.dll', 'Biblioteca', "
                             "'lib', '.dll', '1002', NULL)"});
  WriteFile(exe_ + "/lib.dll", MakePeWithVersion(1, 0, 0, 1));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  const QByteArray program = ReadFile(exe_ + "/Ventrelo");

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(Run({}).exit_code, 0);
    EXPECT_EQ(ReadFile(exe_ + "/Ventrelo"), program);
    EXPECT_FALSE(QFile::exists(exe_ + "/VENTRELO"));
    EXPECT_FALSE(QFile::exists(exe_ + "/modulo.exe"));
    EXPECT_EQ(ReadFile(exe_ + "/lib.dll"), MakePeWithVersion(1, 0, 0, 1));
  }
  const QList<QJsonObject> record = RecordLines(exe_ + "/.kova-update.log");
  EXPECT_EQ(EventsOf(record, "run-end").size(), 2);  // the record itself was not replaced
  const QStringList first_run = RefusedOrFailed(record).mid(0, 5);
  EXPECT_EQ(first_run, (QStringList{"refused .kova-update.log", "refused VENTRELO",
                                    "refused Ventrelo", "failed lib.dll", "failed Modulo.zip"}));

  // The module list of a share (the update database gone): the same names, any letter case.
  ASSERT_TRUE(QFile::remove(Database()));
  const QString share = Share("VENTRELO             O atualizador\r\n"
                              ".kova-install.journal  O diario\r\n");
  WriteFile(share + "/VENTRELO", "de fora");
  WriteFile(share + "/.KOVA-INSTALL.JOURNAL", "de fora");
  EXPECT_EQ(Run({}).exit_code, 0);
  EXPECT_EQ(ReadFile(exe_ + "/Ventrelo"), program);
  EXPECT_FALSE(QFile::exists(exe_ + "/VENTRELO"));
  EXPECT_FALSE(QFile::exists(exe_ + "/.KOVA-INSTALL.JOURNAL"));
  EXPECT_EQ(RefusedOrFailed(RecordLines(exe_ + "/.kova-update.log")).mid(10),
            (QStringList{"refused VENTRELO", "refused .kova-install.journal"}));
}

TEST_F(EndToEndTest, SettingsListsAndShareFilesThatWouldBlockOrSwampTheRunCannotBeRead) {
  const auto fifo = [](const QString& path) {
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  };
  const QString share = tmp_.file("dados");
  const QString ini = exe_ + "/KOVA.INI", list = share + "/KALDEN/MODULOS.DAT";
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  const struct {
    const char* what;
    std::function<void()> make;
    int exit_code;
    bool module;
  } cases[] = {
      // No settings: no module list either, and the run stops on that.
      {"settings file a FIFO", [&] { fifo(ini); }, 1, false},
      {"module list a FIFO", [&] { fifo(list); }, 1, false},
      {"module list a device", [&] {
         QFile::remove(list);
         QFile::link("/dev/zero", list);
       }, 1, false},
      {"module list past all reason", [&] {
         WriteFile(list, QByteArray(17 << 20, ' '));
       }, 1, false},
      // One file of the share cannot be copied: the run goes on to the module.
      {"share file a FIFO", [&] {
         WriteFile(list, "lib.dll              Biblioteca\r\n");
         fifo(share + "/LIB.DLL");
       }, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& made : {ini, list, share + "/LIB.DLL"}) QFile::remove(made);
    Share("");
    c.make();
    QFile::remove(log_);
    const ProgramResult run = RunProgram(exe_ + "/Ventrelo", {}, exe_, env_, 20000);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err.constData();
    EXPECT_EQ(ReadStandInLog(log_).size(), c.module ? 1 : 0);
    if (c.exit_code == 1) {
      ASSERT_EQ(run.MessageBoxes().size(), 1);
      EXPECT_TRUE(run.MessageBoxes()[0].contains("MODULOS.DAT")) << run.err.constData();
    }
  }
}

TEST_F(EndToEndTest, ShareFilesNeverComeWithWiderRightsOrFromOutsideTheShare) {
  const QString share = Share("segredo.dll          Um link para fora\r\n"
                              "privada.dll          So do dono\r\n"
                              "Programa.exe         Um programa\r\n"
                              "dentro.dll           Um link que fica no compartilhamento\r\n");
  WriteFile(tmp_.file("fora/senhas.txt"), "segredo");
  QFile::setPermissions(tmp_.file("fora/senhas.txt"), QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(QFile::link(tmp_.file("fora/senhas.txt"), share + "/SEGREDO.DLL"));
  WriteFile(share + "/PRIVADA.DLL", "privada");
  QFile::setPermissions(share + "/PRIVADA.DLL", QFile::ReadOwner | QFile::WriteOwner);
  WriteFile(share + "/PROGRAMA.ZIP", Archive({{"Programa.exe", standin_}}));
  WriteFile(share + "/biblioteca.dll", "biblioteca");
  ASSERT_TRUE(QFile::link("biblioteca.dll", share + "/DENTRO.DLL"));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  ASSERT_EQ(Run({}).exit_code, 0);

  EXPECT_FALSE(QFile::exists(exe_ + "/SEGREDO.DLL"));
  EXPECT_EQ(ReadFile(exe_ + "/PRIVADA.DLL"), "privada");
  EXPECT_EQ(QFile::permissions(exe_ + "/PRIVADA.DLL"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  EXPECT_EQ(ReadFile(exe_ + "/DENTRO.DLL"), "biblioteca");
  EXPECT_TRUE(QFileInfo(exe_ + "/Programa.exe").isExecutable());
  const QList<QJsonObject> record = RecordLines(exe_ + "/.kova-update.log");
  ASSERT_EQ(EventsOf(record, "file").size(), 5);
  EXPECT_EQ(EventsOf(record, "file")[0]["action"], "refused");
  EXPECT_EQ(EventsOf(record, "file")[0]["name"], "SEGREDO.DLL");
}
