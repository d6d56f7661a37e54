// verificar on catalogues with the mistakes that cost workstations a fetch at every start.
#include <gtest/gtest.h>

#include "CatalogueToolFixture.h"
#include "support/PeFile.h"

using namespace test_support;

TEST_F(CatalogueToolTest, VerificarPassesWhatPublicarWrote) {
  ToolOk({"criar", Database()});
  ToolOk({"publicar", Database(), Work("Contabil8.exe", MakePeWithVersion(8, 1, 0, 15)),
          "--compactar"});
  ToolOk({"publicar", Database(), Work("Compras8.exe", MakePeWithVersion(8, 2, 0, 1))});
  ToolOk({"publicar", Database(), Work("kovalib.dll", "biblioteca")});
  const ProgramResult r = Tool({"verificar", Database()});
  EXPECT_EQ(r.exit_code, 0) << r.out.constData() << r.err.constData();
  EXPECT_EQ(r.out, "3 linha(s) verificada(s), 0 com problema\n");
}

TEST_F(CatalogueToolTest, VerificarNamesEachFailingRowWithItsReason) {
  CreateCatalogue();
  const QByteArray pe = MakePeWithVersion(8, 1, 0, 5);
  // Stored without compression, so a byte flipped in the data fails its CRC.
  QByteArray quebrado = Archive({{"Quebrado.exe", pe}}, {"-mx0"});
  quebrado[40] = char(quebrado[40] ^ 0x55);
  AddRow("1", "Bom.exe", "Bom", ".zip", "8105", Archive({{"Bom.exe", pe}}));
  AddRow("2", "Errado.exe", "Errado", ".zip", "8106", Archive({{"Errado.exe", pe}}));
  AddRow("3", "Pontos.exe", "Pontos", ".exe", "8.1.0.5", pe);
  AddRow("4", "Quebrado.exe", "Quebrado", ".zip", "8105", quebrado);
  AddRow("5", "Outro.exe", "Outro", ".zip", "8105", Archive({{"Diferente.exe", pe}}));
  AddRow("6", "Solto.dll", "Solto", ".dll", "0", "biblioteca");
  AddRow("7", "Zero.exe", "Zero", ".exe", "0", pe);
  AddRow("8", "Nome.exe", "Outro", ".exe", "8105", pe);
  RunStatements(Database(), {"INSERT INTO ATUALIZACAO (CODIGO, ARQUIVO, NOMEARQSALVO, "
                             "EXTARQSALVO, VERSAO) VALUES ('9', 'SemBlob.exe', 'SemBlob', "
                             "'.exe', '8105')"});

  const ProgramResult r = Tool({"verificar", Database()});
  EXPECT_EQ(r.exit_code, 1) << r.err.constData();
  const QString out = QString::fromUtf8(r.out);
  const struct {
    const char* row;
    const char* reason;  // empty: the row passes
  } cases[] = {
      {"1 Bom.exe", ""},
      {"2 Errado.exe", "VERSAO 8106 difere da versão 8.1.0.5"},
      {"3 Pontos.exe", "VERSAO 8.1.0.5 difere"},
      {"4 Quebrado.exe", "arquivo compactado danificado"},
      {"5 Outro.exe", "o arquivo compactado não traz Outro.exe"},
      {"6 Solto.dll", ""},
      {"7 Zero.exe", "VERSAO 0 para um programa de versão 8.1.0.5"},
      {"8 Nome.exe", "a cópia gravada Outro.exe não é o próprio Nome.exe"},
      {"9 SemBlob.exe", "sem arquivo gravado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const QString prefix = QString("FALHA ") + c.row + ":";
    const qsizetype at = out.indexOf(prefix);
    if (*c.reason == 0) {
      EXPECT_EQ(at, -1) << out.toStdString();
      continue;
    }
    ASSERT_NE(at, -1) << out.toStdString();
    const QString line = out.mid(at, out.indexOf('\n', at) - at);
    EXPECT_TRUE(line.contains(QString::fromUtf8(c.reason))) << line.toStdString();
  }
  EXPECT_TRUE(out.endsWith("9 linha(s) verificada(s), 7 com problema\n")) << out.toStdString();
}
