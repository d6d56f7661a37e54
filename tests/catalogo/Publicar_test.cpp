// criar and publicar as the maker's staff use them, then the real updater on a workstation
// that reads the catalogue they made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CatalogueToolFixture.h"
#include "support/PeFile.h"

using namespace test_support;

TEST_F(CatalogueToolTest, PublishedFilesAreFetchedOnceAndARepublishedOneAgain) {
  ToolOk({"criar", Database()});
  const QByteArray contabil = MakePeWithVersion(8, 1, 0, 5);
  ToolOk({"publicar", Database(), Work("Contabil8.exe", contabil), "--compactar", "--descricao",
          "Contabilidade Pública"});
  // Larger than one blob segment, so it goes to the database in several.
  QByteArray lib(200000, 0);
  for (qsizetype i = 0; i < lib.size(); ++i) lib[i] = PatternByte(uint64_t(i));
  ToolOk({"publicar", Database(), Work("kovalib.dll", lib)});
  ToolOk({"publicar", Database(), Work("KOVA8.exe", standin_), "--versao", "0"});
  const QByteArray listing = ToolOk({"listar", Database()});
  const QList<QByteArray> rows = listing.trimmed().split('\n');
  ASSERT_EQ(rows.size(), 3) << listing.constData();
  EXPECT_TRUE(rows[0].startsWith("1\tContabil8.exe\t8105\tContabil8.zip\t")) << rows[0].constData();
  EXPECT_TRUE(rows[0].endsWith("\tContabilidade Pública")) << rows[0].constData();
  EXPECT_EQ(rows[1],
            "3\tKOVA8.exe\t0\tKOVA8.exe\t" + QByteArray::number(standin_.size()) + "\tKOVA8.exe");
  EXPECT_EQ(rows[2], "2\tkovalib.dll\t0\tkovalib.dll\t200000\tkovalib.dll");

  const ProgramResult first = Run();
  EXPECT_EQ(first.exit_code, 0) << first.err.constData();
  const QMap<QString, QByteArray> after_first = Snapshot(exe_);
  EXPECT_EQ(after_first.keys(), (QStringList{"Contabil8.exe", "Contabil8.zip", "KOVA.INI",
                                             "KOVA8.exe", "Ventrelo", "kovalib.dll"}));
  EXPECT_EQ(after_first["Contabil8.exe"], contabil);
  EXPECT_EQ(after_first["kovalib.dll"], lib);
  EXPECT_EQ(RecordedFiles(), (QStringList{"fetched Contabil8.zip", "unpacked Contabil8.zip",
                                          "fetched KOVA8.exe", "fetched kovalib.dll"}));
  EXPECT_EQ(Started(), QStringList{"KOVA8.exe primeiro segundo"});

  // The VERSAO the tool wrote reads as equal: a second run fetches nothing.
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(Snapshot(exe_), after_first);
  EXPECT_EQ(RecordedFiles().size(), 4);

  // A new version replaces the row under its code; only it is fetched.
  const QByteArray contabil2 = MakePeWithVersion(8, 1, 0, 6);
  ToolOk({"publicar", Database(), Work("Contabil8.exe", contabil2), "--compactar"});
  EXPECT_TRUE(ToolOk({"listar", Database()}).startsWith("1\tContabil8.exe\t8106\tContabil8.zip\t"));
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(RecordedFiles().mid(4),
            (QStringList{"fetched Contabil8.zip", "unpacked Contabil8.zip"}));
  EXPECT_EQ(ReadFile(exe_ + "/Contabil8.exe"), contabil2);
}

TEST_F(CatalogueToolTest, AFailedPublicarLeavesTheRowAsItWas) {
  ToolOk({"criar", Database()});
  ToolOk({"publicar", Database(), Work("a.dll", "primeira"), "--descricao", "A"});
  ToolOk({"publicar", Database(), Work("b.dll", "segunda")});
  const QByteArray before = ToolOk({"listar", Database()});

  // The code asked for is another row's: the statement fails as a whole.
  const ProgramResult r = Tool({"publicar", Database(), Work("a.dll", "outro conteúdo, maior"),
                                "--codigo", "2", "--descricao", "nova"});
  EXPECT_EQ(r.exit_code, 1) << r.err.constData();
  EXPECT_EQ(ToolOk({"listar", Database()}), before);

  // The row of a name in other letter case is the same row, and keeps its code.
  ToolOk({"publicar", Database(), Work("A.DLL", "terceira")});
  EXPECT_EQ(ToolOk({"listar", Database()}),
            "1\tA.DLL\t0\tA.DLL\t8\tA\n2\tb.dll\t0\tb.dll\t7\tb.dll\n");
}

TEST_F(CatalogueToolTest, PublicarAndListarThroughTheServerOnLoopback) {
  const char* server = std::getenv("KOVA_TEST_FB_SERVER");
  if (!server)
    GTEST_SKIP() << "KOVA_TEST_FB_SERVER is not set: start the test server with scripts/test.sh";
  ToolOk({"criar", Database()});
  const QString remote = QString(server) + ":" + Database();
  ToolOk({"publicar", remote, Work("Contabil8.exe", MakePeWithVersion(8, 1, 0, 5)),
          "--compactar"});
  const QByteArray listing = ToolOk({"listar", remote});
  EXPECT_TRUE(listing.startsWith("1\tContabil8.exe\t8105\tContabil8.zip\t")) << listing.constData();
  EXPECT_EQ(ToolOk({"listar", Database()}), listing);
  EXPECT_EQ(ToolOk({"verificar", remote}), "1 linha(s) verificada(s), 0 com problema\n");
}
