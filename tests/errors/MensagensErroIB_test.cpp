// The engine message table: text alone, text run together with the engine's message, the
// corruption notice with its configurable contact, and silence for every other code.
#include <gtest/gtest.h>

#include <optional>

#include "errors/BoxRecorder.h"
#include "errors/MensagensErroIB.h"

namespace {

using errors_test::BoxRecorder;
using errors_test::SeenBox;
using platform::db::EIBInterBaseError;

struct EngineCase {
  int code;
  const char* message;
  std::optional<std::string> shown;
};

const std::string kEngineText = "connection lost to database";

const EngineCase kEngineCases[] = {
    {335544665, "violation of PRIMARY or UNIQUE KEY constraint \"PK_X\"",
     "Chave Primária já existente. Regitro não pode ser duplicado"},
    {335544324, "invalid database handle (no active connection)",
     "Endereço inválido para o Banco de dados. Conexão não está Ativainvalid database handle (no "
     "active connection)"},
    {335544402, "internal error", "Internal ERROR. internal error"},
    {335544415, "database corrupted", "Internal ERROR. database corrupted"},
    {335544363, "x", "Operação inválida. Transação inválida ou Nula. Reinicie o Computador "},
    {335544375, "",
     "O Serviço do Interbase está desligado.\rCausas prováveis:\r(*) O Interbase "
     "Server não foi instalado\r(*) O Interbase Server foi desinstalado do "
     "Servidor\r(*) O Serviço do Interbase Server não está sendo ativado na "
     "inicalização do Windows\rdigite CTRL+ALT+DEL Verifique se o serviço "
     "INTERBASE SERVER está ativo"},
    {335544517, "exception 1\nE_X", "Exceção encontrata no banco de dados. exception 1\nE_X"},
    {335544721, "Unable to complete network request to host \"srv\"",
     "O servidor de rede selecionado no SetupOrbis não foi encontrado Unable to complete network "
     "request to host \"srv\""},
    {335544741, "x",
     "Base de Dados está fora do ar. Favor entrar\rem contato com o responsável "
     "pela rede na \rlocalidade selecionada ou tente mais tarde."},
    {335544756, "x", "Erro deletando Usuário do Servidor Interbase"},
    // Between listed codes, zero, negative and far away: nothing at all.
    {335544752, "Key violation", std::nullopt},
    {0, "Unable to complete network request", std::nullopt},
    {-1, "x", std::nullopt},
    {2147483647, "x", std::nullopt},
};

TEST(Trata_ErroIB, ShowsTheTableTextOrNothing) {
  for (const EngineCase& c : kEngineCases) {
    SCOPED_TRACE(c.code);
    BoxRecorder recorder;
    errors::Trata_ErroIB(EIBInterBaseError(QString::fromUtf8(c.message), -1, c.code));
    std::vector<SeenBox> expected;
    if (c.shown) expected.push_back({"Atenção", "information", *c.shown});
    EXPECT_EQ(recorder.boxes, expected);
  }
}

TEST(Trata_ErroIB, CoversExactlyTheTwentyFiveCodes) {
  int known = 0;
  for (int code = 335544300; code <= 335544800; ++code)
    if (errors::MensagemErroIB(code, QString())) ++known;
  EXPECT_EQ(known, 25);
}

class CorruptionNotice : public testing::Test {
 protected:
  void TearDown() override {
    qunsetenv("ATUALIZADOR_SUPORTE_NOME");
    qunsetenv("ATUALIZADOR_SUPORTE_EMAIL");
  }
  static std::string Shown() {
    BoxRecorder recorder;
    errors::Trata_ErroIB(
        EIBInterBaseError(QStringLiteral("database file appears corrupt"), -902, 335544404));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    return recorder.boxes.empty() ? std::string() : recorder.boxes[0].text;
  }
};

TEST_F(CorruptionNotice, NamesTheDefaultContact) {
  EXPECT_EQ(Shown(),
            "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
            "contate o Suporte Técnico KOVA\rou email suporte@kova.example");
}

TEST_F(CorruptionNotice, NamesTheConfiguredContactAndFallsBackWhenBlank) {
  qputenv("ATUALIZADOR_SUPORTE_NOME", QStringLiteral("a Central de Atendimento").toUtf8());
  qputenv("ATUALIZADOR_SUPORTE_EMAIL", "atendimento@prefeitura.example");
  EXPECT_EQ(Shown(),
            "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
            "contate a Central de Atendimento\rou email atendimento@prefeitura.example");
  qputenv("ATUALIZADOR_SUPORTE_EMAIL", "  ");
  EXPECT_EQ(Shown(),
            "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
            "contate a Central de Atendimento\rou email suporte@kova.example");
}

}  // namespace
