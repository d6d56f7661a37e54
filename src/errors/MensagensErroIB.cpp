/*
 * Turns database engine error codes into Portuguese messages for the user. MensagemErroIB scans a
 * fixed table for the exact code. A row gives fixed text, that text followed by the engine's own
 * message, or the corruption notice built from the support contact, which is read from the
 * environment at each call. Trata_ErroIB shows the text in an information box, and shows nothing
 * for a code the table lacks.
 */
#include "errors/MensagensErroIB.h"

#include "platform/os/Process.h"
#include "platform/rtl/Trim.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace errors {
namespace {

// One table row: the code it answers and how its text is made.
struct EngineMessage {
  int code;
  const char16_t* text;  // nullptr: the corruption notice, built with the support contact
  // When set, the engine's message is appended directly after the text, with no separator beyond
  // any trailing space the text already has.
  bool followed_by_message;
};

// Sorted by code, looked up by exact match.
constexpr EngineMessage kEngineMessages[] = {
    {335544321, u"Expressão numérica inválida ou string truncada. Contate Suporte", false},
    {335544324, u"Endereço inválido para o Banco de dados. Conexão não está Ativa", true},
    {335544346, u"Tabelas de Sistema Corrompidas", false},
    {335544363, u"Operação inválida. Transação inválida ou Nula. Reinicie o Computador ", false},
    {335544375,
     u"O Serviço do Interbase está desligado.\rCausas prováveis:\r(*) O Interbase Server não foi "
     u"instalado\r(*) O Interbase Server foi desinstalado do Servidor\r(*) O Serviço do Interbase "
     u"Server não está sendo ativado na inicalização do Windows\rdigite CTRL+ALT+DEL Verifique se "
     u"o serviço INTERBASE SERVER está ativo",
     false},
    {335544402, u"Internal ERROR. ", true},
    {335544404, nullptr, false},  // the corruption notice, with the support contact
    {335544415, u"Internal ERROR. ", true},
    {335544451,
     u"A atualização atual conflita com outro processo na rede\rO Registro pode estar sendo "
     u"atualizado por outro Usuário",
     false},
    {335544466,
     u"Este registro não pode ser excluído porque\rExistem outros que dependem dele e que não "
     u"foram excluídos",
     false},
    {335544472, u"Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador",
     true},
    {335544517, u"Exceção encontrata no banco de dados. ", true},
    {335544531, u"Voce não pode entrar com um Registro NULO.", false},
    {335544665, u"Chave Primária já existente. Regitro não pode ser duplicado", false},
    {335544676, u"Falta de Memória no Servidor Interbase", false},
    {335544706, u"O Nome do Servidor não foi Encontrado ", true},
    {335544721, u"O servidor de rede selecionado no SetupOrbis não foi encontrado ", true},
    {335544722, u"Erro na Conexão de Rede Local ", true},
    {335544726, u"Erro Lendo dados da Conexão. Contate o Adminstrador da Rede", false},
    {335544741,
     u"Base de Dados está fora do ar. Favor entrar\rem contato com o responsável pela rede na "
     u"\rlocalidade selecionada ou tente mais tarde.",
     false},
    {335544751, u"O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido",
     false},
    {335544753, u"Usuário Já Existente no Interbase", false},
    {335544754, u"Erro Adicionando Usuário", false},
    {335544755, u"Erro Modificando dados do Usuário", false},
    {335544756, u"Erro deletando Usuário do Servidor Interbase", false},
};

// Built at each call, so a changed support-contact setting shows up without restarting the
// program.
QString CorruptionNotice() {
  return QStringLiteral(
             "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
             "contate ") +
         SupportContactName() + QStringLiteral("\rou email ") + SupportContactEmail();
}

// A value holding only blanks counts as unset, but a non-blank value is returned untrimmed.
QString SettingOr(const char* variable, const char16_t* fallback) {
  const QString value = platform::os::GetEnvironmentVariable(QLatin1String(variable));
  return platform::rtl::Trim(value).isEmpty() ? QString::fromUtf16(fallback) : value;
}

}  // namespace

QString SupportContactName() {
  return SettingOr("ATUALIZADOR_SUPORTE_NOME", kDefaultSupportContactName);
}

QString SupportContactEmail() {
  return SettingOr("ATUALIZADOR_SUPORTE_EMAIL", kDefaultSupportContactEmail);
}

// Scans the table in order for an exact match. For example, 335544472 with M "x" gives that row's
// text followed by "x", 335544404 gives the corruption notice, and a code with no row gives
// nothing.
std::optional<QString> MensagemErroIB(int code, const QString& M) {
  for (const EngineMessage& row : kEngineMessages) {
    if (row.code != code) continue;
    // A null text marks the corruption row, and M is not used for it.
    if (!row.text) return CorruptionNotice();
    QString text = QString::fromUtf16(row.text);
    if (row.followed_by_message) text += M;
    return text;
  }
  return std::nullopt;
}

void Trata_ErroIB(const platform::db::EIBError& E) {
  // For codes without a row no message box is shown at all.
  if (const std::optional<QString> text = MensagemErroIB(E.IBErrorCode(), E.Message()))
    platform::ui::Application().MessageBox(*text, QStringLiteral("Atenção"),
                                           platform::ui::MB_ICONINFORMATION);
}

}  // namespace errors
