// plano against the run that follows it: what it says will be fetched, copied or refused is
// what the updater then fetches, copies or refuses, and the plan itself changes nothing.
#include <gtest/gtest.h>

#include "CatalogueToolFixture.h"
#include "support/PeFile.h"

using namespace test_support;

class PlanoTest : public CatalogueToolTest {
 protected:
  // Runs plano, then the updater, and expects the plan's fetches, copies and refusals to be
  // the run's, in order; returns the plan's lines (without the source line).
  QStringList PlanThenRun() {
    const QMap<QString, QByteArray> before = Snapshot(exe_);
    const QByteArray plan = ToolOk({"plano", exe_});
    EXPECT_EQ(Snapshot(exe_), before) << "plano changed the folder";
    QStringList lines = QString::fromUtf8(plan).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(!lines.isEmpty() && lines.takeFirst().startsWith("fonte: ")) << plan.constData();
    QStringList planned;
    for (const QString& line : lines) {
      const QStringList f = line.split('\t');
      if (f[0] == "buscar") planned << "fetched " + f[1];
      if (f[0] == "copiar") planned << "copied " + f[1];
      if (f[0] == "recusar") planned << "refused " + f[1];
    }
    const qsizetype seen = RecordedFiles().size();
    const ProgramResult run = Run();
    EXPECT_EQ(run.exit_code, 0) << run.err.constData();
    QStringList done;
    for (const QString& f : RecordedFiles().mid(seen))
      if (!f.startsWith("unpacked ")) done << f;
    EXPECT_EQ(planned, done) << plan.constData();
    return lines;
  }
};

TEST_F(PlanoTest, PlanoListsWhatTheCatalogueRunThenDoes) {
  ToolOk({"criar", Database()});
  ToolOk({"publicar", Database(), Work("Contabil8.exe", MakePeWithVersion(8, 1, 0, 5)),
          "--compactar"});
  ToolOk({"publicar", Database(), Work("kovalib.dll", "biblioteca")});
  ToolOk({"publicar", Database(), Work("KOVA8.exe", standin_), "--versao", "0"});
  AddRow("9", "../fora.exe", "fora", ".exe", "0", "fora");

  EXPECT_EQ(PlanThenRun(), (QStringList{"recusar\t../fora.exe\to nome sai da pasta dos executáveis",
                                        "buscar\tContabil8.zip\tarquivo ausente",
                                        "buscar\tKOVA8.exe\tarquivo ausente",
                                        "buscar\tkovalib.dll\tarquivo ausente"}));

  // A new version, a program deleted by hand: exactly those two are fetched again.
  ToolOk({"publicar", Database(), Work("Contabil8.exe", MakePeWithVersion(8, 1, 0, 6)),
          "--compactar"});
  QFile::remove(exe_ + "/kovalib.dll");
  EXPECT_EQ(PlanThenRun(),
            (QStringList{"recusar\t../fora.exe\to nome sai da pasta dos executáveis",
                         "buscar\tContabil8.zip\tversão 8.1.0.5 na pasta, 8106 no catálogo",
                         "manter\tKOVA8.exe\tem dia", "buscar\tkovalib.dll\tarquivo ausente"}));
  EXPECT_EQ(PlanThenRun().filter("buscar").size(), 0);
}

TEST_F(PlanoTest, PlanoListsWhatTheShareMirrorThenDoes) {
  const QString share = Share(
      "Contabil8.exe        Contabilidade\r\n"
      "lib.dll              Biblioteca\r\n"
      "Ausente8.exe         Fora do compartilhamento\r\n");
  WriteFile(share + "/CONTABIL8.ZIP", Archive({{"Contabil8.exe", MakePeWithVersion(8, 0, 0, 1)}}));
  WriteFile(share + "/LIB.DLL", "biblioteca");
  EXPECT_EQ(PlanThenRun(), (QStringList{"copiar\tCONTABIL8.ZIP\tausente na pasta",
                                        "copiar\tLIB.DLL\tausente na pasta",
                                        "manter\tAUSENTE8.ZIP\tausente no compartilhamento"}));
  QFile lib(share + "/LIB.DLL");
  ASSERT_TRUE(lib.open(QIODevice::ReadWrite));
  lib.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  lib.close();
  EXPECT_EQ(PlanThenRun(), (QStringList{"manter\tCONTABIL8.ZIP\tem dia",
                                        "copiar\tLIB.DLL\tmais novo no compartilhamento",
                                        "manter\tAUSENTE8.ZIP\tausente no compartilhamento"}));
}
