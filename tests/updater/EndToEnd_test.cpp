// Whole runs of the real updater, started as a user starts it, on scratch installations fed
// by a real update database (TABEXE.FDB with real 7z archives) or by a shared folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdlib>

#include "EndToEndFixture.h"
#include "support/PeFile.h"

using namespace test_support;

// The rows cover what one run must handle: a versioned archive, a plain library, the module, a row
// whose file never appears, a name climbing out of the folder, an installer, an archive whose
// program is renamed, and a row named like the updater.
TEST_F(EndToEndTest, CatalogueBringsAnEmptyInstallationUpToDateThenChangesOnlyWhatChanged) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  AddRow("1", "MODULO1.EXE", "Modulo1", ".zip", "8105",
         Archive({{"modulo1.exe", MakePeWithVersion(8, 1, 0, 5)}}));
  AddRow("2", "lib.dll", "lib", ".dll", QString(), "biblioteca v1");
  AddRow("3", "KOVA8.exe", "KOVA8", ".exe", "0", standin_);
  AddRow("4", "BetaX.exe", "BetaX", ".exe", "0", "nunca");
  AddRow("5", "../fora.exe", "../fora", ".exe", "0", "fora");
  AddRow("6", "AUXLIB.EXE", "AUXLIB", ".exe", "0", standin_);
  AddRow("7", "modulo2.exe", "Modulo2", ".zip", "0",
         Archive({{"betaModulo2.exe", MakePeWithVersion(2, 0, 0, 1)}}));
  AddRow("8", "Ventrelo.exe", "Ventrelo", ".exe", "0", "nao me substitua");

  const ProgramResult first = Run();
  EXPECT_EQ(first.exit_code, 0) << first.err.constData();
  EXPECT_TRUE(first.MessageBoxes().isEmpty()) << first.err.constData();
  const QMap<QString, QByteArray> after_first = Snapshot(exe_);
  // Stored files take the row's name and extension, so Modulo1 with .zip gives Modulo1.zip, and
  // they sit beside what their archives unpack. BetaX.exe, fora.exe and Ventrelo.exe leave
  // nothing. The keys come sorted by code unit, upper case first.
  EXPECT_EQ(after_first.keys(),
            (QStringList{"AUXLIB.exe", "KOVA.INI", "KOVA8.exe", "Modulo1.zip", "Modulo2.zip",
                         "Ventrelo", "lib.dll", "modulo1.exe", "modulo2.exe"}));
  EXPECT_EQ(after_first["lib.dll"], "biblioteca v1");
  EXPECT_EQ(after_first["modulo2.exe"], MakePeWithVersion(2, 0, 0, 1));  // the beta, renamed
  EXPECT_FALSE(QFile::exists(tmp_.file("Sist/fora.exe")));
  // A stored .exe gets execute rights so it can be started.
  EXPECT_TRUE(QFileInfo(exe_ + "/KOVA8.exe").isExecutable());
  // Each start is recorded as the name, a space and the arguments: the installer gets /SILENT
  // /NORESTART and the module gets what Run() passes, here primeiro segundo.
  EXPECT_EQ(Started(),
            (QStringList{"AUXLIB.exe /SILENT /NORESTART", "KOVA8.exe primeiro segundo"}));

  // Nothing changed: nothing is fetched, no installer runs, the module opens again.
  const ProgramResult second = Run();
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(Snapshot(exe_), after_first);
  // Started() accumulates over runs: the first run's two entries plus the module alone make three,
  // so the installer was not run again.
  EXPECT_EQ(Started().size(), 3);
  EXPECT_EQ(Started().last(), "KOVA8.exe primeiro segundo");

  // A new version of one row updates exactly that file.
  RunStatements(Database(), {"DELETE FROM ATUALIZACAO WHERE CODIGO = '1'"});
  const QByteArray v2 = Archive({{"modulo1.exe", MakePeWithVersion(8, 1, 0, 6)}});
  AddRow("1", "MODULO1.EXE", "Modulo1", ".zip", "8106", v2);
  EXPECT_EQ(Run().exit_code, 0);
  QMap<QString, QByteArray> expected = after_first;
  expected["Modulo1.zip"] = v2;
  expected["modulo1.exe"] = MakePeWithVersion(8, 1, 0, 6);
  EXPECT_EQ(Snapshot(exe_), expected);
}

TEST_F(EndToEndTest, CatalogueThroughTheServerOnLoopback) {
  // Without a database server named by KOVA_TEST_FB_SERVER the test is skipped, not failed.
  const char* server = std::getenv("KOVA_TEST_FB_SERVER");
  if (!server)
    GTEST_SKIP() << "KOVA_TEST_FB_SERVER is not set: start the test server with scripts/test.sh";
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nServidor=" + QString(server) +
              "\nSO_Servidor=LINUX\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n")
                 .toUtf8());
  CreateCatalogue();
  AddRow("3", "KOVA8.exe", "KOVA8", ".exe", "0", standin_);
  // The single argument reaches the module as given.
  const ProgramResult run = Run({"TESOURARIA"});
  EXPECT_EQ(run.exit_code, 0) << run.err.constData();
  EXPECT_EQ(ReadFile(exe_ + "/KOVA8.exe"), standin_);
  EXPECT_EQ(Started(), QStringList{"KOVA8.exe TESOURARIA"});
}

TEST_F(EndToEndTest, AMissingCatalogueTableStopsTheRunWithTheEnginesMessage) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  // The database exists but lacks the catalogue table ATUALIZACAO, so reading it fails inside the
  // database engine.
  CreateDatabase(Database(), {"CREATE TABLE OUTRA (X INTEGER)"});
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  // Sist/KOVA_8 is the folder exe_ names, so this marker sits beside the updater.
  tmp_.write("Sist/KOVA_8/ATUALIZA.DAT", "1");
  const ProgramResult run = Run();
  // The failure ends the run with exit code 1 and one message box naming the table in any letter
  // case; no module starts.
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.MessageBoxes().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.MessageBoxes()[0].toUpper().contains("ATUALIZACAO")) << run.err.constData();
  EXPECT_TRUE(QFile::exists(exe_ + "/ATUALIZA.DAT"));  // the run stopped before its end
  EXPECT_TRUE(Started().isEmpty());
}

TEST_F(EndToEndTest, ShareMirrorCopiesNewerArchivesAndInstallsThem) {
  const QString share = tmp_.file("dados");
  tmp_.write("Sist/KOVA_8/KOVA.INI", ("[KOVA]\nCaminho_Base_Dados=" + share + "/\n").toUtf8());
  // A .exe name is looked up as an upper-case .ZIP and other names as themselves upper-cased, so
  // Tesouraria8.exe has no TESOURARIA8.ZIP to copy. The updater's own name, the ../../ path, the
  // short line and the empty line bring nothing.
  WriteFile(share + "/KALDEN/MODULOS.DAT",
            "Contabil8.exe        Contabilidade\r\n"
            "lib.dll              Biblioteca\r\n"
            "Tesouraria8.exe      So o programa no compartilhamento\r\n"
            "VENTRELO.EXE         O proprio atualizador\r\n"
            "../../fora.exe       Fora da pasta\r\n"
            "curta\r\n"
            "\r\n");
  const QByteArray contabil = Archive({{"Contabil8.exe", MakePeWithVersion(8, 0, 0, 1)}});
  WriteFile(share + "/CONTABIL8.ZIP", contabil);
  WriteFile(share + "/LIB.DLL", "biblioteca");
  WriteFile(share + "/Tesouraria8.exe", "programa solto");
  WriteFile(share + "/VENTRELO.ZIP", "nao");
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  // An older copy whose name differs from the archived program only in letter case.
  tmp_.write("Sist/KOVA_8/contabil8.exe", "versao antiga");

  const ProgramResult first = Run();
  EXPECT_EQ(first.exit_code, 0) << first.err.constData();
  EXPECT_TRUE(first.MessageBoxes().isEmpty()) << first.err.constData();
  const QMap<QString, QByteArray> files = Snapshot(exe_);
  EXPECT_EQ(files.keys(), (QStringList{"CONTABIL8.ZIP", "KOVA.INI", "KOVA8.exe", "LIB.DLL",
                                       "Ventrelo", "contabil8.exe"}));
  EXPECT_EQ(files["contabil8.exe"], MakePeWithVersion(8, 0, 0, 1));  // replaced, one copy
  EXPECT_EQ(files["LIB.DLL"], "biblioteca");
  // The copy carries the share file's modification time, which the next run compares.
  EXPECT_EQ(QFileInfo(exe_ + "/CONTABIL8.ZIP").lastModified(),
            QFileInfo(share + "/CONTABIL8.ZIP").lastModified());

  // Equal times: nothing is copied or extracted again.
  tmp_.write("Sist/KOVA_8/contabil8.exe", "mexido a mao");
  // Times match, so the hand-edited program survives: the copy is decided by time, not by the
  // unpacked file's content.
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(ReadFile(exe_ + "/contabil8.exe"), "mexido a mao");
}

TEST_F(EndToEndTest, ACatalogueRowWithoutItsFileNameIsFetchedAtEveryRun) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  // The file name column is empty, so there is no target whose version could be checked.
  AddRow("1", "", "lib", ".dll", "0", "biblioteca");
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  // Each pass spoils lib.dll first, and each run must put the stored bytes back.
  for (int run = 1; run <= 2; ++run) {
    WriteFile(exe_ + "/lib.dll", "mexida");
    EXPECT_EQ(Run({}).exit_code, 0);
    EXPECT_EQ(ReadFile(exe_ + "/lib.dll"), "biblioteca") << run;
  }
  // One file event per run, two in all.
  EXPECT_EQ(EventsOf(RecordLines(exe_ + "/.kova-update.log"), "file").size(), 2);
}

TEST_F(EndToEndTest, AnEmptyModuleListIsToldAndTheModuleStillOpens) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  WriteFile(tmp_.file("dados/KALDEN/MODULOS.DAT"), "");
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  const ProgramResult run = Run({});
  EXPECT_EQ(run.exit_code, 0);
  // The empty list is told in one message box whose whole JSON line is checked; the run still
  // starts the module and exits 0.
  ASSERT_EQ(run.MessageBoxes().size(), 1);
  EXPECT_EQ(run.MessageBoxes()[0],
            "{\"event\":\"messagebox\",\"title\":\"Atualizador de Terminais\",\"icon\":\"none\","
            "\"text\":\"Atenção o Arquivo: " +
                tmp_.file("dados/KALDEN/").toUtf8() +
                "MODULOS.DAT não foi carregado, favor atualizar o KALDEN.\"}");
  // With no arguments the start is recorded as the name followed by one space.
  EXPECT_EQ(Started(), QStringList{"KOVA8.exe "});

  // One empty line is a list of one line, passed over without a word.
  WriteFile(tmp_.file("dados/KALDEN/MODULOS.DAT"), "\r\n");
  const ProgramResult one_line = Run({});
  EXPECT_EQ(one_line.exit_code, 0);
  EXPECT_TRUE(one_line.MessageBoxes().isEmpty()) << one_line.err.constData();
  EXPECT_EQ(Started(), (QStringList{"KOVA8.exe ", "KOVA8.exe "}));
}

TEST_F(EndToEndTest, KilledAtAnyMomentTheFolderHoldsOnlyWholeFilesAndTheNextRunFinishes) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  // Files of 12, 10 and 8 MiB (12 << 20 is 12,582,912 bytes) give the kills below room to land
  // inside a fetch, a write or an unpacking.
  AddRow("1", "grande1.exe", "Grande1", ".zip", "0",
         Archive({{"grande1.exe", MakePeWithVersion(1, 0, 0, 1)},
                  {"dados1.bin", PseudoRandomBytes(12 << 20, 7)}}));
  AddRow("2", "grande2.dll", "grande2", ".dll", "0", PseudoRandomBytes(10 << 20, 8));
  AddRow("3", "grande3.exe", "Grande3", ".zip", "0",
         Archive({{"grande3.exe", PseudoRandomBytes(8 << 20, 9)}}));

  // The folder an uninterrupted run leaves, made in a twin installation.
  const QString twin = tmp_.file("gemea");
  QDir().mkpath(twin);
  // The twin gets its own updater and the same settings, and its run, allowed 120000 ms, gives the
  // reference folder.
  InstallProgram(UpdaterProgram(), twin, "Ventrelo");
  QFile::copy(exe_ + "/KOVA.INI", twin + "/KOVA.INI");
  ASSERT_EQ(RunProgram(twin + "/Ventrelo", {}, twin, env_, 120000).exit_code, 0);
  const QMap<QString, QByteArray> final_files = Snapshot(twin);

  // Kill the updater at moments spread over its whole run, many times over.
  for (int i = 0; i < 12; ++i) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setWorkingDirectory(exe_);
    p.start(exe_ + "/Ventrelo", {});
    ASSERT_TRUE(p.waitForStarted());
    // Kills land from 1900 ms to 1900 + 150 × 11 = 3550 ms after start, each pass on what the
    // previous kill left.
    QThread::msleep(1900 + 150 * i);
    p.kill();
    p.waitForFinished();
    // Any file outside the temporary names must already be whole: a name of the final set, its
    // full size and its exact bytes.
    for (auto [name, bytes] : Snapshot(exe_).asKeyValueRange()) {
      if (name.startsWith(".kova-tmp-")) continue;  // private until renamed; removed next run
      ASSERT_TRUE(final_files.contains(name)) << name.toStdString();
      ASSERT_EQ(bytes.size(), final_files[name].size()) << "truncated: " << name.toStdString();
      ASSERT_TRUE(bytes == final_files[name]) << "mixed: " << name.toStdString();
    }
  }
  // One run without a kill must finish, leaving exactly the twin's folder.
  ASSERT_EQ(Run({}).exit_code, 0);
  EXPECT_EQ(Snapshot(exe_), final_files);
}

TEST_F(EndToEndTest, KilledWhileUpdatingAnInstalledArchiveTheNextRunLeavesTheWholeNewVersion) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  // The program comes first in the archive, then the files that must go with it: 7-Zip orders
  // a solid block by extension and would put a program in a block of its own for its x86
  // filter, which -mf=off turns off.
  const auto version = [](int build, quint32 seed) {
    QMap<QString, QByteArray> files{{"a_grande.exe", MakePeWithVersion(1, 0, 0, build)}};
    for (int i = 1; i <= 8; ++i)
      files[QString("parte%1.txt").arg(i)] = PseudoRandomText(10 << 20, seed + quint32(i));
    return files;
  };
  AddRow("1", "a_grande.exe", "Grande", ".zip", "1001", Archive(version(1, 100), {"-mx1", "-mf=off"}));
  ASSERT_EQ(Run({}).exit_code, 0);
  const QString installed = tmp_.file("instalada");
  // The installed state is kept aside and laid back out before each kill.
  LayOut(exe_, installed);

  RunStatements(Database(), {"DELETE FROM ATUALIZACAO"});
  AddRow("1", "a_grande.exe", "Grande", ".zip", "1002", Archive(version(2, 200), {"-mx1", "-mf=off"}));
  const QString twin = tmp_.file("gemea");
  LayOut(installed, twin);
  QElapsedTimer clock;
  clock.start();
  // An uninterrupted, timed update of a copy of that state gives the expected folder and the span
  // over which kills are spread.
  ASSERT_EQ(RunProgram(twin + "/Ventrelo", {}, twin, env_, 120000).exit_code, 0);
  const qint64 whole_run_ms = clock.elapsed();
  const QMap<QString, QByteArray> updated = Snapshot(twin);
  ASSERT_EQ(updated["a_grande.exe"], MakePeWithVersion(1, 0, 0, 2));
  ASSERT_EQ(updated["parte8.txt"], version(2, 200)["parte8.txt"]);

  // Kills spread from just before the run's work starts (its timer waits two seconds) to
  // its end; after each, one more run must finish the update whole.
  const int kills = 8;
  for (int i = 0; i < kills; ++i) {
    // i = 0 gives 1900 ms and i = 7 gives whole_run_ms; with a 9000 ms run, i = 1 gives 1900 +
    // 7100 × 1 / 7 = 2914 ms.
    const qint64 at = 1900 + (whole_run_ms - 1900) * i / (kills - 1);
    SCOPED_TRACE(at);
    LayOut(installed, exe_);
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setWorkingDirectory(exe_);
    p.start(exe_ + "/Ventrelo", {});
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(at);
    p.kill();
    p.waitForFinished();
    // After each kill one plain run must leave the whole new version, not a mix of both.
    ASSERT_EQ(Run({}).exit_code, 0);
    ASSERT_EQ(Snapshot(exe_), updated);
  }
}

TEST_F(EndToEndTest, ABrokenArchiveInTheShareEndsNoModuleAndChangesNothingOnAnyStart) {
  const QString share = tmp_.file("dados");
  tmp_.write("Sist/KOVA_8/KOVA.INI", ("[KOVA]\nCaminho_Base_Dados=" + share + "/\n").toUtf8());
  WriteFile(share + "/KALDEN/MODULOS.DAT", "Patrimonio8.exe        Patrimonio\r\n");
  WriteFile(tmp_.file("zip/Patrimonio8.exe"), MakePeWithVersion(8, 0, 0, 2));
  ASSERT_TRUE(Run7zz(tmp_.file("zip"), {"a", "-bd", "-tzip", share + "/PATRIMONIO8.ZIP", "*"}));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  // A module no other test installs: installing one ends its running copies, whoever's.
  InstallProgram(StandInProgram(), exe_, "Patrimonio8.exe");
  QProcess module;
  QProcessEnvironment module_env = env_;
  // With STANDIN_SLEEP_MS at 120000 this copy is expected to stay alive through all three runs.
  module_env.insert("STANDIN_SLEEP_MS", "120000");
  module.setProcessEnvironment(module_env);
  module.start(exe_ + "/Patrimonio8.exe", {});
  ASSERT_TRUE(module.waitForStarted());
  const QMap<QString, QByteArray> before = Snapshot(exe_);

  // Each start must exit 0, leave the running module alive and change no file.
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Run({}).exit_code, 0);
    EXPECT_TRUE(ProcessAlive(pid_t(module.processId()))) << "the running module was ended";
    EXPECT_EQ(Snapshot(exe_), before);
  }
  module.kill();
  module.waitForFinished();
}

TEST_F(EndToEndTest, AStoredArchiveWhoseProgramWasDeletedByHandIsFetchedAndUnpackedAgain) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  CreateCatalogue();
  // No version to compare: only the missing program can tell that the row is needed.
  AddRow("1", "Guia.exe", "Guia", ".zip", "0",
         Archive({{"Guia.exe", MakePeWithVersion(3, 0, 0, 1)}, {"guia.dat", "dados do guia"}}));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  ASSERT_EQ(Run({}).exit_code, 0);
  const QMap<QString, QByteArray> installed = Snapshot(exe_);
  ASSERT_EQ(installed["Guia.exe"], MakePeWithVersion(3, 0, 0, 1));

  // Deleting the program makes the row needed again; unpacking must also restore the spoiled data
  // file.
  QFile::remove(exe_ + "/Guia.exe");
  WriteFile(exe_ + "/guia.dat", "mexido a mao");
  const ProgramResult again = Run({});
  EXPECT_EQ(again.exit_code, 0) << again.err.constData();
  EXPECT_EQ(Snapshot(exe_), installed);
}

TEST_F(EndToEndTest, ShareMirrorFromCamexeByTimeEveryArchiveKindAndPastAFailedCopy) {
  const QString share = tmp_.file("dados"), camexe = tmp_.file("camexe");
  // CAMEXE in the COFIG section names the folder archives are copied from, while
  // Caminho_Base_Dados still locates the module list.
  tmp_.write(
      "Sist/KOVA_8/KOVA.INI",
      ("[KOVA]\nCaminho_Base_Dados=" + share + "/\n[COFIG]\nCAMEXE=" + camexe + "/\n").toUtf8());
  WriteFile(share + "/KALDEN/MODULOS.DAT",
            "Falha.exe            A copia falha\r\n"
            "Velho.exe            A copia local e mais velha\r\n"
            "Novo.exe             A copia local e mais nova\r\n"
            "Pacote.7z            Um arquivo 7z\r\n"
            "Outro.rar            Um arquivo rar\r\n");
  // set_age moves a file's modification time back by the given seconds from now.
  const auto set_age = [](const QString& path, int seconds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                              QFileDevice::FileModificationTime));
  };
  // A local copy is replaced only when the CAMEXE archive is newer: VELHO.ZIP at 60 s against a
  // local 3600 s is copied, NOVO.ZIP at 3600 s against 60 s is not. Pacote.7z and Outro.rar are
  // looked up as PACOTE.7Z and OUTRO.RAR.
  const struct {
    const char* archive;
    const char* program;
    int share_age, local_age;  // seconds; -1: no file
    bool replaced;
  } cases[] = {{"VELHO.ZIP", "Velho.exe", 60, 3600, true},
               {"NOVO.ZIP", "Novo.exe", 3600, 60, false},
               {"PACOTE.7Z", "pacote.dat", 60, -1, true},
               {"OUTRO.RAR", "outro.dat", 60, -1, true}};
  for (const auto& c : cases) {
    WriteFile(camexe + "/" + c.archive,
              Archive({{c.program, QByteArray(QByteArray("da rede: ") + c.program)}}));
    set_age(camexe + "/" + c.archive, c.share_age);
    // The copy in the default shared folder is never looked at.
    WriteFile(share + "/" + c.archive, Archive({{c.program, "pasta errada"}}));
    // Rows marked -1 get no local archive or program.
    if (c.local_age < 0) continue;
    WriteFile(exe_ + "/" + c.archive, "arquivo local");
    set_age(exe_ + "/" + c.archive, c.local_age);
    WriteFile(exe_ + "/" + c.program, "programa local");
  }
  // A share file that cannot be read, its local copies older.
  ASSERT_EQ(::mkfifo(QFile::encodeName(camexe + "/FALHA.ZIP").constData(), 0600), 0);
  WriteFile(exe_ + "/FALHA.ZIP", "arquivo local");
  set_age(exe_ + "/FALHA.ZIP", 3600);
  WriteFile(exe_ + "/Falha.exe", "programa local");
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");

  const ProgramResult run = Run({});
  EXPECT_EQ(run.exit_code, 0) << run.err.constData();
  EXPECT_TRUE(run.MessageBoxes().isEmpty()) << run.err.constData();
  EXPECT_EQ(Started(), QStringList{"KOVA8.exe "});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    // A replaced row leaves the local archive equal to CAMEXE's and the program reading "da rede:
    // " plus its name.
    EXPECT_EQ(ReadFile(exe_ + "/" + c.archive),
              c.replaced ? ReadFile(camexe + "/" + c.archive) : "arquivo local");
    EXPECT_EQ(ReadFile(exe_ + "/" + c.program),
              c.replaced ? QByteArray(QByteArray("da rede: ") + c.program) : "programa local");
  }
  // The failed copy leaves the local files as they were, and says why.
  EXPECT_EQ(ReadFile(exe_ + "/FALHA.ZIP"), "arquivo local");
  EXPECT_EQ(ReadFile(exe_ + "/Falha.exe"), "programa local");
  QStringList falha;
  // Exactly one file event for FALHA.ZIP, with action failed.
  for (const QJsonObject& e : EventsOf(RecordLines(exe_ + "/.kova-update.log"), "file"))
    if (e["name"].toString() == "FALHA.ZIP") falha << e["action"].toString();
  EXPECT_EQ(falha, QStringList{"failed"});
}
