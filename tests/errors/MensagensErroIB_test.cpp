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

// One case for Trata_ErroIB: an engine error code, the message the exception carries, and the
// exact text of the single box, or nullopt when the code must show no box at all.
struct EngineCase {
  int code;
  const char* message;
  std::optional<std::string> shown;
};

const std::string kEngineText = "connection lost to database";

// 335544665 shows its table text alone although the engine message differs. 335544324 appends the
// engine message with no separator, so "Ativa" runs straight into "invalid". 335544517 keeps the
// message's own newline, and 335544375 shows its full text even with an empty message.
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
  // Each case has its own recorder, so a box from one code cannot be counted against the next.
  for (const EngineCase& c : kEngineCases) {
    SCOPED_TRACE(c.code);
    BoxRecorder recorder;
    // Only the code chooses the text. 335544752 with "Key violation" and 0 with a network-failure
    // message both stay silent.
    errors::Trata_ErroIB(EIBInterBaseError(QString::fromUtf8(c.message), -1, c.code));
    std::vector<SeenBox> expected;
    // Every shown box has the title "Atenção" and the information icon; a nullopt case expects an
    // empty list.
    if (c.shown) expected.push_back({"Atenção", "information", *c.shown});
    EXPECT_EQ(recorder.boxes, expected);
  }
}

// The whole table: each code's text, exactly, and whether the engine's message follows it.
struct TableRow {
  int code;
  // True when the exception's message follows the table text directly, with nothing inserted
  // between them.
  bool followed_by_message;
  const char* text;
};

// The table has 25 rows, the same count CoversExactlyTheTwentyFiveCodes expects. Row 335544404
// holds the default contact, which applies because CorruptionNotice's TearDown leaves both contact
// variables unset.
const TableRow kTable[] = {
    {335544321, false, "Expressão numérica inválida ou string truncada. Contate Suporte"},
    {335544324, true, "Endereço inválido para o Banco de dados. Conexão não está Ativa"},
    {335544346, false, "Tabelas de Sistema Corrompidas"},
    {335544363, false, "Operação inválida. Transação inválida ou Nula. Reinicie o Computador "},
    {335544375, false,
     "O Serviço do Interbase está desligado.\rCausas prováveis:\r(*) O "
     "Interbase Server não foi instalado\r(*) O Interbase Server foi "
     "desinstalado do Servidor\r(*) O Serviço do Interbase Server não está "
     "sendo ativado na inicalização do Windows\rdigite CTRL+ALT+DEL "
     "Verifique se o serviço INTERBASE SERVER está ativo"},
    {335544402, true, "Internal ERROR. "},
    {335544404, false,
     "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está "
     "operando e contate o Suporte Técnico KOVA\rou email "
     "suporte@kova.example"},
    {335544415, true, "Internal ERROR. "},
    {335544451, false,
     "A atualização atual conflita com outro processo na rede\rO Registro "
     "pode estar sendo atualizado por outro Usuário"},
    {335544466, false,
     "Este registro não pode ser excluído porque\rExistem outros que "
     "dependem dele e que não foram excluídos"},
    {335544472, true,
     "Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o "
     "Administrador"},
    {335544517, true, "Exceção encontrata no banco de dados. "},
    {335544531, false, "Voce não pode entrar com um Registro NULO."},
    {335544665, false, "Chave Primária já existente. Regitro não pode ser duplicado"},
    {335544676, false, "Falta de Memória no Servidor Interbase"},
    {335544706, true, "O Nome do Servidor não foi Encontrado "},
    {335544721, true, "O servidor de rede selecionado no SetupOrbis não foi encontrado "},
    {335544722, true, "Erro na Conexão de Rede Local "},
    {335544726, false, "Erro Lendo dados da Conexão. Contate o Adminstrador da Rede"},
    {335544741, false,
     "Base de Dados está fora do ar. Favor entrar\rem contato com o "
     "responsável pela rede na \rlocalidade selecionada ou tente mais tarde."},
    {335544751, false,
     "O Protocolo de Rede informado na Conexão com o servidor Interbase é "
     "Inválido"},
    {335544753, false, "Usuário Já Existente no Interbase"},
    {335544754, false, "Erro Adicionando Usuário"},
    {335544755, false, "Erro Modificando dados do Usuário"},
    {335544756, false, "Erro deletando Usuário do Servidor Interbase"},
};

TEST(Trata_ErroIB, EveryRowOfTheTable) {
  // The newline makes a wrongly appended message visible in the comparison, and PrintTo shows it
  // escaped as \n.
  const std::string engine_message = "motor: falha\nlinha 2";
  for (const TableRow& row : kTable) {
    SCOPED_TRACE(row.code);
    BoxRecorder recorder;
    errors::Trata_ErroIB(EIBInterBaseError(QString::fromStdString(engine_message), -902, row.code));
    const std::string shown =
        std::string(row.text) + (row.followed_by_message ? engine_message : std::string());
    const std::vector<SeenBox> expected = {{"Atenção", "information", shown}};
    EXPECT_EQ(recorder.boxes, expected);
  }
}

TEST(Trata_ErroIB, CoversExactlyTheTwentyFiveCodes) {
  int known = 0;
  // The loop scans all 501 codes from 335544300 to 335544800, which spans every table row from
  // 335544321 to 335544756. It counts the codes for which MensagemErroIB gives a truthy result, so
  // 25 means no code outside the table answers in this window.
  for (int code = 335544300; code <= 335544800; ++code)
    if (errors::MensagemErroIB(code, QString())) ++known;
  EXPECT_EQ(known, 25);
}

class CorruptionNotice : public testing::Test {
 protected:
  // Both variables are cleared after every test, so a contact configured in one test cannot reach
  // the default-contact test, whatever order they run in.
  void TearDown() override {
    qunsetenv("ATUALIZADOR_SUPORTE_NOME");
    qunsetenv("ATUALIZADOR_SUPORTE_EMAIL");
  }
  static std::string Shown() {
    BoxRecorder recorder;
    errors::Trata_ErroIB(
        EIBInterBaseError(QStringLiteral("database file appears corrupt"), -902, 335544404));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    // Returning an empty string when no box was seen lets the text comparison fail cleanly instead
    // of indexing an empty vector.
    return recorder.boxes.empty() ? std::string() : recorder.boxes[0].text;
  }
};

TEST_F(CorruptionNotice, NamesTheDefaultContact) {
  EXPECT_EQ(Shown(),
            "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
            "contate o Suporte Técnico KOVA\rou email suporte@kova.example");
}

// The name and the address fall back separately. In the second call a whitespace-only address
// gives way to the default address, while the configured name is kept.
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
