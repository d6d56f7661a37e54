// The run's record, as whole runs of the real updater write it: what changed, what failed and
// why, what the installers and the module did, and where the record goes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include "EndToEndFixture.h"
#include "support/PeFile.h"

using namespace test_support;

namespace {

// Null becomes the word null, and numbers become integers, so 8105 prints as 8105 and not 8105.0.
// Anything else goes through toString, which gives an empty string for anything that is not a
// string.
QString Text(const QJsonValue& value) {
  if (value.isNull()) return "null";
  if (value.isDouble()) return QString::number(value.toInteger());
  return value.toString();
}

// One line in short: the event and its main fields, in a fixed order.
QString Summary(const QJsonObject& line) {
  QStringList parts{line["event"].toString()};
  // Fields are added only when present, so a fetch with name Modulo1.zip, from null and to 8105
  // reads "file fetched Modulo1.zip null->8105".
  for (const char* field : {"action", "name", "status", "exit", "source"})
    if (line.contains(field)) parts << Text(line[field]);
  if (line.contains("from")) parts << Text(line["from"]) + "->" + Text(line["to"]);
  if (line.contains("error")) parts << "(" + line["error"].toString() + ")";
  return parts.join(' ');
}

// Keeps only the lines of the given run, in record order, so two runs sharing one record file can
// be compared separately.
QStringList Summaries(const QList<QJsonObject>& lines, const QString& run) {
  QStringList summaries;
  for (const QJsonObject& line : lines)
    if (line["run"].toString() == run) summaries << Summary(line);
  return summaries;
}

class RunRecordTest : public EndToEndTest {
 protected:
  // The record lives in the executable folder as a hidden file and is read after the updater has
  // exited.
  QString Record() const { return exe_ + "/.kova-update.log"; }
};

}  // namespace

TEST_F(RunRecordTest, CatalogueRunsTellWhatChangedFromWhichVersionAndNeverThePassword) {
  tmp_.write("Sist/KOVA_8/KOVA.INI",
             ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
  env_.insert("KOVA_TABEXE_PASSWORD", "Segr3do-do-Catalogo");
  // AUXLIB's installer exits with 3, and that code must show up in its installer line.
  env_.insert("STANDIN_EXIT_AUXLIB_EXE", "3");
  CreateCatalogue();
  AddRow("1", "modulo1.exe", "Modulo1", ".zip", "8105",
         Archive({{"modulo1.exe", MakePeWithVersion(8, 1, 0, 5)}}));
  // This name both leaves the folder and contains the password, so its refusal must be recorded
  // with the password masked as ***.
  AddRow("2", "../Segr3do-do-Catalogo.exe", "fora", ".exe", "0", "x");
  AddRow("3", "AUXLIB.exe", "AUXLIB", ".exe", "0", standin_);
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  ASSERT_EQ(Run({}).exit_code, 0);
  // Replacing row 1 with version 8106 makes the second run update over what the first one
  // installed.
  RunStatements(Database(), {"DELETE FROM ATUALIZACAO WHERE CODIGO = '1'"});
  AddRow("1", "modulo1.exe", "Modulo1", ".zip", "8106",
         Archive({{"modulo1.exe", MakePeWithVersion(8, 1, 0, 6)}}));
  ASSERT_EQ(Run({}).exit_code, 0);

  const QList<QJsonObject> lines = RecordLines(Record());
  const QList<QJsonObject> starts = EventsOf(lines, "run-start");
  ASSERT_EQ(starts.size(), 2);
  const QString first = starts[0]["run"].toString(), second = starts[1]["run"].toString();
  EXPECT_NE(first, second);
  EXPECT_EQ(Summaries(lines, first),
            (QStringList{"run-start catalogue",
                         "file refused ../***.exe null->null (o nome sai da pasta dos executáveis)",
                         "file fetched AUXLIB.exe null->null",
                         "file fetched Modulo1.zip null->8105",
                         "file unpacked Modulo1.zip null->8.1.0.5",
                         "installer AUXLIB.exe 3",
                         "module started KOVA8.exe",
                         "run-end 0"}));
  // The second run has no AUXLIB fetch and no installer line.
  EXPECT_EQ(Summaries(lines, second),
            (QStringList{"run-start catalogue",
                         "file refused ../***.exe null->null (o nome sai da pasta dos executáveis)",
                         "file fetched Modulo1.zip 8.1.0.5->8106",
                         "file unpacked Modulo1.zip 8.1.0.5->8.1.0.6",
                         "module started KOVA8.exe",
                         "run-end 0"}));

  // Every line has its time with the time zone; the run's start says who and where.
  const QRegularExpression zoned(R"(T\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)");
  for (const QJsonObject& line : lines) {
    EXPECT_TRUE(QDateTime::fromString(line["time"].toString(), Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(zoned.match(line["time"].toString()).hasMatch()) << Summary(line).toStdString();
  }
  // The folder is recorded with a trailing slash.
  EXPECT_EQ(starts[0]["folder"].toString(), exe_ + "/");
  EXPECT_FALSE(starts[0]["user"].toString().isEmpty());
  EXPECT_FALSE(starts[0]["host"].toString().isEmpty());
  EXPECT_FALSE(starts[0]["program"].toString().isEmpty());
  const QList<QJsonObject> fetched = EventsOf(lines, "file");
  // File events 0 and 1 are the refusal and the AUXLIB fetch, so index 2 is the first Modulo1.zip
  // fetch. Its bytes are compared with a second archive built from the same content.
  EXPECT_EQ(fetched[2]["bytes"].toInteger(), qint64(Archive({{"modulo1.exe", MakePeWithVersion(8, 1, 0, 5)}}).size()));
  EXPECT_GE(fetched[2]["ms"].toInteger(), 0);
  // Checks the raw file, so the password in any field or unparsed text fails the test.
  EXPECT_FALSE(ReadFile(Record()).contains("Segr3do"));
}

TEST_F(RunRecordTest, ShareRunsTellCopiesAndWhyAnArchiveFailed) {
  const QString share = Share(
      "contabil8.exe        Contabilidade\r\n"
      "quebrado.exe         Quebrado\r\n"
      "../fora.exe          Fora da pasta\r\n");
  WriteFile(share + "/CONTABIL8.ZIP", Archive({{"contabil8.exe", MakePeWithVersion(8, 0, 0, 1)}}));
  const QByteArray whole = Archive({{"quebrado.exe", PseudoRandomBytes(64 << 10, 5)}});
  // Only half of a valid archive is written, so the copy succeeds but unpacking fails as
  // unreadable 7z.
  WriteFile(share + "/QUEBRADO.ZIP", whole.left(whole.size() / 2));
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");
  ASSERT_EQ(Run({}).exit_code, 0);

  const QList<QJsonObject> lines = RecordLines(Record());
  ASSERT_FALSE(lines.isEmpty());
  // The refusal of ../fora.exe comes at that entry's place in the list, after the other two files.
  EXPECT_EQ(Summaries(lines, lines[0]["run"].toString()),
            (QStringList{"run-start share",
                         "file copied CONTABIL8.ZIP null->null",
                         "file unpacked CONTABIL8.ZIP null->8.0.0.1",
                         "file copied QUEBRADO.ZIP null->null",
                         "file failed QUEBRADO.ZIP null->null (não é um arquivo 7z legível)",
                         "file refused ../fora.exe null->null (o nome sai da pasta dos executáveis)",
                         "module started KOVA8.exe",
                         "run-end 0"}));
}

TEST_F(RunRecordTest, TheRecordTurnsOverAtOneMegabyteAndGoesWhereTheSettingSays) {
  Share("");  // every run shows the empty-list box
  InstallProgram(StandInProgram(), exe_, "KOVA8.exe");

  // A record about to pass 1 MB is kept whole as the older generation.
  QByteArray old;
  while (old.size() < (1 << 20) - 100) old += "{\"event\":\"antiga\",\"n\":" + QByteArray::number(old.size()) + "}\n";
  WriteFile(Record(), old);
  ASSERT_EQ(Run({}).exit_code, 0);
  // The older generation keeps the earlier content byte for byte; the new record holds only this
  // run.
  EXPECT_EQ(ReadFile(Record() + ".1"), old);
  const QList<QJsonObject> lines = RecordLines(Record());
  ASSERT_EQ(EventsOf(lines, "box").size(), 1);
  EXPECT_EQ(EventsOf(lines, "box")[0]["title"].toString(), "Atualizador de Terminais");
  EXPECT_TRUE(EventsOf(lines, "box")[0]["text"].toString().endsWith(
      "MODULOS.DAT não foi carregado, favor atualizar o KALDEN."));
  EXPECT_EQ(EventsOf(lines, "run-end").size(), 1);

  // The cases below must leave this file as it is, since the setting sends the record elsewhere or
  // nowhere.
  const QByteArray before = ReadFile(Record());
  const struct {
    QString setting;
    QString written;  // empty: nowhere
  } cases[] = {
      {tmp_.file("outro.log"), tmp_.file("outro.log")},
      {"0", ""},
      {"/nao/existe/registro.log", ""},  // cannot be written: the run goes on all the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    env_.insert("ATUALIZADOR_LOG", c.setting);
    const ProgramResult run = Run({});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(ReadFile(Record()), before);
    if (!c.written.isEmpty()) {
      EXPECT_EQ(EventsOf(RecordLines(c.written), "run-end").size(), 1);
    }
  }
  // One run before the cases plus three cases: all four started the module, including the one
  // whose record could not be written.
  EXPECT_EQ(Started().size(), 4);
}
