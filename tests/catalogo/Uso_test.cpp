// Bad input: a usage error exits 2, the failures the tool can meet exit 1, each with a message
// that says what is wrong.
#include <gtest/gtest.h>

#include "CatalogueToolFixture.h"

using namespace test_support;

TEST_F(CatalogueToolTest, BadInputExitsWithItsStatusAndAMessage) {
  ToolOk({"criar", Database()});
  const QString sem_tabela = tmp_.file("dados/OUTRA.FDB");
  CreateDatabase(sem_tabela, {"CREATE TABLE OUTRA (X INTEGER)"});
  const QString dll = Work("lib.dll", "biblioteca");
  const QString texto = Work("Texto.exe", "não sou um programa");
  const QString fora = Work("a\\lib.dll", "biblioteca");
  const QString reservado = Work(".kova-update.log", "x");

  const struct {
    QStringList args;
    int status;
    const char* says;
  } cases[] = {
      {{}, 2, "falta o comando"},
      {{"apagar", Database()}, 2, "comando desconhecido: apagar"},
      {{"publicar", Database()}, 2, "publicar espera 2 argumento(s), recebeu 1"},
      {{"listar", Database(), "outra"}, 2, "listar espera 1 argumento(s), recebeu 2"},
      {{"listar", Database(), "--compactar"}, 2, "opção desconhecida: --compactar"},
      {{"publicar", Database(), dll, "--versao"}, 2, "falta o valor de --versao"},
      {{"publicar", Database(), dll, "--versao", "8.1.x"}, 2, "--versao deve ser um número"},
      {{"publicar", Database(), dll, "--codigo", " "}, 2, "--codigo não pode ser vazio"},
      {{"publicar", Database(), tmp_.file("trabalho/nada.exe")}, 1, "arquivo não encontrado"},
      {{"publicar", Database(), texto}, 1, "não é um programa com versão"},
      {{"publicar", Database(), fora}, 1, "sai da pasta dos executáveis"},
      {{"publicar", Database(), reservado}, 1, "sai da pasta dos executáveis"},
      {{"listar", tmp_.file("nada/TABEXE.FDB")}, 1, "kova-catalogo: "},
      {{"verificar", sem_tabela}, 1, "não tem a tabela ATUALIZACAO"},
      {{"publicar", sem_tabela, dll}, 1, "não tem a tabela ATUALIZACAO"},
      {{"criar", Database()}, 1, "kova-catalogo: "},
      {{"plano", tmp_.file("nada")}, 1, "pasta não encontrada"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ProgramResult r = Tool(c.args);
    EXPECT_EQ(r.exit_code, c.status) << r.err.constData();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
  }
  // None of them wrote a row.
  EXPECT_EQ(ToolOk({"listar", Database()}), "");

  const ProgramResult help = Tool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.startsWith("uso: kova-catalogo criar BASE")) << help.out.constData();
}
