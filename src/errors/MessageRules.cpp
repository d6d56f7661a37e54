/*
 * Turns a failure's class and message text into the box to show and the reconnection to ask for,
 * without showing anything. ClassifyFailure picks a path by class: database failures go through
 * DatabaseChain with variant F or D, a few classes get fixed texts, and the rest go through
 * GeneralChain with variant G. Each chain tries its rules in order and the first match decides, so
 * an earlier rule shadows any later one that also matches. Names are cut out of library texts at
 * fixed 1-based offsets from found phrases, and the position helpers answer 0 or an empty text
 * rather than failing.
 */
#include "errors/MessageRules.h"

#include "errors/TextPositions.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/rtl/Trim.h"
#include "platform/ui/MessageBox.h"

namespace errors {

using platform::ui::MB_ICONERROR;
using platform::ui::MB_ICONINFORMATION;
using platform::ui::MB_ICONWARNING;
using text::Copy;
using text::CopyToEnd;
using text::Pos;

namespace {

const QString kAtencao = QStringLiteral("Atenção");
const QString kErroDeEstrutura = QStringLiteral("ERRO DE ESTRUTURA");

// Only the connection-failure rules pass a reconnection; every other box leaves the default of
// none.
Reply Information(const QString& text, Reconnect reconnect = Reconnect::None) {
  return {Box{kAtencao, text, MB_ICONINFORMATION}, reconnect};
}

Reply Structure(const QString& text) {
  return {Box{kErroDeEstrutura, text, MB_ICONINFORMATION}};
}

bool Contains(const QString& M, const char* phrase) {
  return M.contains(QLatin1String(phrase), Qt::CaseSensitive);
}

// The line feed ending a name that starts at `from`, or the end of M when none follows.
qsizetype LineEnd(const QString& M, qsizetype from) {
  // Pos answers 0 when there is no line feed, so a missing one becomes one past the last
  // character, and end minus start still counts the name to the end of M.
  const qsizetype lf = Pos(QStringLiteral("\n"), M, from);
  return lf > 0 ? lf : M.size() + 1;
}

const QString kConnectionFailure = QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!");

}  // namespace

FieldAndTable FieldAndTableOf(const QString& M) {
  // For "Data: Field 'Nome' not found", "Field" is at 7 and the rest starts at 13 as "'Nome' not
  // found". The closing apostrophe is at 6 of the rest, so the field is the 4 characters from 2,
  // "Nome". Without a closing apostrophe the field runs to the end.
  const qsizetype p = Pos(QStringLiteral("Field"), M);
  const QString rest = CopyToEnd(M, p + 6);
  // The first character of the rest is the opening apostrophe; the name runs to the next one.
  const qsizetype close = Pos(QStringLiteral("'"), rest, 2);
  FieldAndTable names;
  names.field = close > 0 ? Copy(rest, 2, close - 2) : CopyToEnd(rest, 2);
  // The table is what precedes the two characters before "Field", here the 4 characters "Data".
  // When "Field" comes first, the count is negative and the table is empty.
  names.table = Copy(M, 1, p - 3);
  return names;
}

// For "Table unknown\nCLIENTES\n…", the name starts at 15 and the next line feed is at 23, so the
// 8 characters "CLIENTES" are taken.
QString UnknownTableOf(const QString& M) {
  // The first line is the engine's 13-character "Table unknown"; the name is the second line.
  return Copy(M, 15, LineEnd(M, 15) - 15);
}

QString UnknownColumnOf(const QString& M) {
  const qsizetype u = Pos(QStringLiteral("UNKNOWN"), text::UpperCase(M));
  // The search ran on an upper-cased copy that keeps one code unit per unit, so the position holds
  // in M. Adding 8 skips the word and its line feed: in "Column unknown\nNOME\n", U is at 8 and
  // the name runs from 16 to the line feed at 20, giving "NOME".
  const qsizetype start = u + 8;
  return Copy(M, start, std::min<qsizetype>(19999, LineEnd(M, start) - start));
}

QString RangeMessage(const QString& M) {
  const qsizetype a = Pos(QStringLiteral("is not a valid value for field"), M);
  const qsizetype b = Pos(QStringLiteral("The allowed range is"), M);
  // Searching from b keeps a "to" inside the value or the field name from being taken.
  const qsizetype c = Pos(QStringLiteral("to"), M, b);
  // For "150 is not a valid value for field 'PercPerda'. The allowed range is 0 to 100", a is 5,
  // so the value is "150 ". The name starts at a+32, past the phrase, a space and the apostrophe,
  // and has b−a−35 = 9 characters. The low value is " 0 " from b+20 and the high value is " 100";
  // all are trimmed below.
  const QString value = Copy(M, 1, a - 1);
  QString name = Copy(M, a + 32, b - a - 35);
  const QString low = Copy(M, b + 20, c - b - 20);
  const QString high = CopyToEnd(M, c + 2);
  if (name == u"PercConsumo")
    name = QStringLiteral("Percentual de Consumo");
  else if (name == u"PercPerda")
    name = QStringLiteral("Percentual da Perda");
  return QStringLiteral("O Valor Informado de: <") + platform::rtl::Trim(value) +
         QStringLiteral("%> é Inválido!!  O Valor do Campo  <") + platform::rtl::Trim(name) +
         QStringLiteral(">  deve estar entre  <") + platform::rtl::Trim(low) +
         QStringLiteral(">  e  <") + platform::rtl::Trim(high) + QStringLiteral("%>");
}

Reply DatabaseChain(const QString& M, Reconnect variant) {
  // Phrases tested on this copy match in any case. Those tested with Contains match only as
  // written.
  const QString upper = text::UpperCase(M);
  if (Contains(M, "Field") && upper.contains(QLatin1String("NOT FOUND"))) {
    const FieldAndTable n = FieldAndTableOf(M);
    return Structure(
        "O Campo \"" + n.field + "\" não foi encontrado na tabela " + n.table + "!! " + "\r" +
        "Atualize a estrutura dos arquivos!!!" + "\r" +
        "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!" +
        "\r" + "\r" +
        "Caso a atualização não resolver o problema, atualize a \"Definição das "
        "tabelas\"-\"KALDEN\" pelo \"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site.");
  }
  if (Contains(M, "Field") && upper.contains(QLatin1String("IS NOT OF THE EXPECTED TYPE"))) {
    const FieldAndTable n = FieldAndTableOf(M);
    return Structure("O Tipo do Campo \"" + n.field + "\" foi modificado !!  " + "\r" +
                     "Atualize a estrutura dos arquivos!!!" + "\r" +
                     "Entre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção da Base de "
                     "Dados\" - \"Correção da Estrutura\"!!!" +
                     "\r" + "\r" +
                     "Caso a atualização não resolver o problema, atualize a \"Definição das "
                     "tabelas\" pela internet no site.");
  }
  // Only the exact text gets this warning. A longer text that merely contains "Key violation"
  // falls through to a later rule, which shows the primary-key wording with the original text.
  if (M == u"Key violation")
    return {Box{kAtencao,
                QStringLiteral("Não foi possível inserir este Registro. Violação de Chave!!"),
                MB_ICONWARNING}};
  if (M == u"Master has detail records. Cannot delete or modify.")
    return Information(
        QStringLiteral("Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) "
                       "cadastro(s).\r\rVerifique e tente novamente..."));
  if (Contains(M, "a valid date"))
    return Information(QStringLiteral("Data inválida, favor redigitá-la."));
  if (Contains(M, "must have a value")) {
    const qsizetype p = Pos(QStringLiteral("must have a value"), M);
    // The name is the text from position 7 up to two characters before the phrase. When the phrase
    // starts at 8 or earlier, the count is not positive and the name is empty.
    return Information("O Campo " + Copy(M, 7, p - 8) + " deve ser preenchido!!");
  }
  if (Contains(M, "Record locked by another user"))
    return Information(
        QStringLiteral("Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro "
                       "usuário.\r\rVerifique, ou tente mais tarde."));
  if (M == u"Record/Key deleted")
    return Information(QStringLiteral("Este registro foi excluído por outro usuário!!"));
  if (Contains(M, "Field value required")) {
    const qsizetype q = Pos(QStringLiteral("Field:"), M);
    return Information("O Campo " + Copy(M, q + 7, q + 27) + " deve ser preenchido!!");
  }
  if (M == u"Cannot perform this operation on a closed dataset")
    return Information(QStringLiteral("Um Arquivo utilizado por esta janela não está Aberto!!"));
  if (Contains(M, "There is no default printer currently selected"))
    return Information(
        QStringLiteral("ATENÇÃO! Não existe impressora instala ou definida como padrão."));
  if (Contains(M, "Table does not exist")) {
    const qsizetype q = Pos(QStringLiteral("File:"), M);
    // When "File:" is absent, q is 0 and the text from position 6 on is shown.
    return Information("O Arquivo não existe. -> " + CopyToEnd(M, q + 6));
  }
  if (Contains(M, "Dataset not in edit or insert mode"))
    return Information(QStringLiteral("O Arquivo não está em modo edição ou inserção!!"));
  if (Contains(M, "Cannot focus a disable"))
    return Information(
        QStringLiteral("Não é possível focar uma janela invisível ou inexistente!!"));
  if (Contains(M, "empty dataset"))
    return Information(QStringLiteral("Operação inválida em uma tabela vazia!!"));
  if (Contains(M, "Circular datalinks are not"))
    return Information(QStringLiteral("Ocorreu um Circular Datalink!!"));
  if (Contains(M, "is not a valid floating point"))
    return Information(QStringLiteral("Número inválido favor redigitá-lo!"));
  if (Contains(M, "Key violation"))
    return Information("Violação de chave primária! Código já existe! Verifique! \r" + M);
  if (Contains(M, "Invalid input value."))
    return Information(
        QStringLiteral("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para "
                       "retornar o conteúdo anterior"));
  if (Contains(M, "is not a valid value for field")) return Information(RangeMessage(M));
  // This box carries the caller's variant, so the handler reconnects after it. The engine text
  // follows the fixed warning with no separator.
  if (upper.contains(QLatin1String("UNABLE TO COMPLETE")))
    return Information(kConnectionFailure + M, variant);
  // An empty message gives no box and no reconnection. Any other unmatched text is shown as it
  // stands.
  if (M.isEmpty()) return {};
  return Information(M);
}

Reply GeneralChain(const QString& M) {
  const QString upper = text::UpperCase(M);
  // A text naming both an unknown table and an unknown column is reported as the table.
  if (upper.contains(QLatin1String("TABLE UNKNOWN"))) {
    return Structure(
        "A Tabela \"" + UnknownTableOf(M) + "\" não foi encontrada no banco de dados !! " + "\r" +
        "Atualize a estrutura dos arquivos!!!" + "\r" +
        "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!" +
        "\r" + "\r" +
        "Caso a atualização não resolver o problema, atualize a \"Definição das "
        "tabelas\"-\"KALDEN\" pelo atualizador automático ou pela internet no site. ");
  }
  if (upper.contains(QLatin1String("COLUMN UNKNOWN"))) {
    return Structure(
        "O Campo \"" + UnknownColumnOf(M) + "\" não foi encontrado na tabela !! " + "\r" +
        "Atualize a estrutura dos arquivos!!!" + "\r" +
        "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!" +
        "\r" + "\r" +
        "Caso a atualização não resolver o problema, atualize a \"Definição das "
        "tabelas\"-\"KALDEN\" através do módulo \"atualizador automático via internet\" ou pelo "
        "site.");
  }
  if (upper.contains(QLatin1String("UNABLE TO COMPLETE")))
    return Information(kConnectionFailure + M, Reconnect::G);
  // Unlike DatabaseChain, an empty text still gets a box with only this heading.
  return Information("O seguinte erro ocorreu...\rErro:" + M);
}

// The classes are tested in this order and the first match decides. A class matching none goes to
// GeneralChain.
Reply ClassifyFailure(const platform::rtl::Exception& E, bool debugger_present) {
  const QString& M = E.Message();
  if (dynamic_cast<const platform::db::EFDException*>(&E)) {
    const QString lower = text::LowerCase(M);
    // Matched on a lower-cased copy, so in any case. Only a text naming both an unloadable vendor
    // library and an architecture gets the error-icon box; other texts of this class go through
    // DatabaseChain with F.
    if (lower.contains(QLatin1String("cannot load vendor library")) &&
        lower.contains(QLatin1String("architecture"))) {
      return {Box{kAtencao,
                  "DLL de conexão “FBCLIENT.DLL” do Firebird instalado no servidor deve ser de "
                  "mesma versão e 32 bits (x86).\r\r" +
                      M,
                  MB_ICONERROR}};
    }
    return DatabaseChain(M, Reconnect::F);
  }
  if (dynamic_cast<const platform::db::EDatabaseError*>(&E)) return DatabaseChain(M, Reconnect::D);
  if (dynamic_cast<const platform::rtl::EConvertError*>(&E))
    return Information(
        "Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa "
        "permitida! O seguinte Erro Ocorreu:" +
        M);
  if (dynamic_cast<const platform::rtl::EAccessViolation*>(&E)) {
    // Without a debugger the reply is empty, so nothing is shown and nothing reconnects.
    if (!debugger_present) return {};
    return Information(
        "Erro de violação de compartilhamento de Memória.\rErro interno da aplicação.Anote o "
        "módulo que você está operando\r e contate seu representante...\r\r" +
        M);
  }
  return GeneralChain(M);
}

}  // namespace errors
