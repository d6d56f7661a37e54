// Whole runs of the real updater, started as a user starts it, on scratch installations fed
// by a real update database (TABEXE.FDB with real 7z archives) or by a shared folder: the
// installation, its sources and what the stand-in programs it started recorded.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>

#include "FirebirdFixture.h"
#include "support/Installation.h"
#include "support/ProgramRun.h"
#include "support/SevenZipTool.h"
#include "support/StandIns.h"
#include "support/TempDir.h"

namespace test_support {

// name -> bytes of every file in a folder (not below), temporary files included; the empty
// lock files, which stay once made, and the run's record, which differs from run to run, are
// left out.
inline QMap<QString, QByteArray> Snapshot(const QString& folder) {
  QMap<QString, QByteArray> files;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    const QString name = f.fileName();
    const bool lock = name.startsWith(".kova-") && name.endsWith(".lock");
    if (!lock && !name.startsWith(".kova-update.log")) files[name] = ReadFile(f.filePath());
  }
  return files;
}

// The lines of a run's record, each parsed; a line that is no JSON object fails the test.
inline QList<QJsonObject> RecordLines(const QString& path) {
  QList<QJsonObject> lines;
  const QByteArray bytes = ReadFile(path);
  EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n')) << "a line was left unfinished";
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_TRUE(doc.isObject()) << "not a whole line: " << line.constData();
    lines << doc.object();
  }
  return lines;
}

// The record's lines of one event.
inline QList<QJsonObject> EventsOf(const QList<QJsonObject>& lines, const QString& event) {
  QList<QJsonObject> found;
  for (const QJsonObject& line : lines)
    if (line["event"].toString() == event) found << line;
  return found;
}

// Lays out `from`'s files (not below) in `to`, which is emptied first.
inline void LayOut(const QString& from, const QString& to) {
  QDir(to).removeRecursively();
  QDir().mkpath(to);
  for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
    QFile::copy(f.filePath(), to + "/" + f.fileName());
}

class EndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(exe_);
    QDir().mkpath(tmp_.file("dados/KALDEN"));
    ASSERT_FALSE(InstallProgram(UpdaterProgram(), exe_, "Ventrelo").isEmpty());
    env_.insert("STANDIN_LOG", log_);
    standin_ = ReadFile(StandInProgram());
  }

  // A 7z archive, made by 7-Zip, holding the given files.
  QByteArray Archive(const QMap<QString, QByteArray>& files, const QStringList& switches = {}) {
    const QString work = tmp_.file("arquivar");
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QStringList names;
    for (auto it = files.begin(); it != files.end(); ++it) {
      WriteFile(work + "/" + it.key(), it.value());
      names << it.key();
    }
    EXPECT_TRUE(Run7zz(work, QStringList{"a", "-bd"} + switches + QStringList{"a.7z"} + names));
    return ReadFile(work + "/a.7z");
  }

  // A shared folder as the installation's source, with the module list given; its path.
  QString Share(const QByteArray& modulos) {
    const QString share = tmp_.file("dados");
    tmp_.write("Sist/KOVA_8/KOVA.INI", ("[KOVA]\nCaminho_Base_Dados=" + share + "/\n").toUtf8());
    WriteFile(share + "/KALDEN/MODULOS.DAT", modulos);
    return share;
  }

  QString Database() const { return tmp_.file("dados/KALDEN/TABEXE.FDB"); }

  void CreateCatalogue() {
    CreateDatabase(Database(),
                   {"CREATE TABLE ATUALIZACAO (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, "
                    "ARQUIVO VARCHAR(60), DESCRICAO VARCHAR(80), NOMEARQSALVO VARCHAR(60), "
                    "EXTARQSALVO VARCHAR(10), VERSAO VARCHAR(20), ARQUIVOSALVO BLOB)"});
  }
  void AddRow(const QString& codigo, const QString& arquivo, const QString& nome,
              const QString& ext, const QString& versao, const QByteArray& bytes) {
    const QString v = versao.isNull() ? "NULL" : "'" + versao + "'";
    StoreBlob(Database(),
              QString("INSERT INTO ATUALIZACAO VALUES ('%1', '%2', 'Descricao de %2', '%3', "
                      "'%4', %5, ?)")
                  .arg(codigo, arquivo, nome, ext, v),
              bytes);
  }

  ProgramResult Run(const QStringList& arguments = {"primeiro", "segundo"}) {
    return RunProgram(exe_ + "/Ventrelo", arguments, exe_, env_, 120000);
  }
  QStringList Started() const {
    QStringList names;
    for (const StandInRun& r : ReadStandInLog(log_))
      names << r.name + " " + r.argv.mid(1).join(' ');
    return names;
  }

  TempDir tmp_;
  QString exe_ = tmp_.file("Sist/KOVA_8");
  QString log_ = tmp_.file("standin.log");
  QProcessEnvironment env_ = HeadlessEnvironment();
  QByteArray standin_;
};

}  // namespace test_support
