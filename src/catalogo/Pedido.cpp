/*
 * Turns the argument list into a Pedido. Options are accepted only for publicar, and positional
 * arguments are counted against what the command needs. Every problem is raised as EUso, so the
 * program can answer with kUso, the help text defined here.
 */
#include "catalogo/Pedido.h"

#include "platform/rtl/Trim.h"
#include "updater/Versions.h"

namespace catalogo {

const QString kUso = QStringLiteral(
    "uso: kova-catalogo criar BASE\n"
    "     kova-catalogo publicar BASE ARQUIVO [--compactar] [--descricao TEXTO] [--codigo C] "
    "[--versao V]\n"
    "     kova-catalogo listar BASE\n"
    "     kova-catalogo verificar BASE\n"
    "     kova-catalogo plano PASTA\n"
    "\n"
    "BASE: o arquivo TABEXE.FDB (caminho local) ou servidor:caminho, servidor/porta:caminho.\n"
    "Usuário e senha: KOVA_TABEXE_USER e KOVA_TABEXE_PASSWORD, como no atualizador.\n"
    "Saída 0: feito; 1: falhou (ou, em verificar, uma linha tem problema); 2: uso errado.\n");

namespace {

// A version as the catalogue stores it: digits, or a dotted version whose separators go.
QString VersaoDoCatalogo(const QString& texto) {
  const QString digitos = updater::RemoveSeparadores(platform::rtl::Trim(texto));
  bool ok = !digitos.isEmpty() && digitos.size() <= 18;
  for (QChar c : digitos) ok = ok && c >= u'0' && c <= u'9';
  if (!ok) throw EUso(QStringLiteral("--versao deve ser um número de versão: %1").arg(texto));
  return digitos;
}

QString Valor(const QStringList& a, qsizetype& i) {
  // Returns the value after option a[i] and advances i past it, so the caller's loop resumes after
  // the value; an option at the end of the list is refused.
  if (i + 1 >= a.size()) throw EUso(QStringLiteral("falta o valor de %1").arg(a[i]));
  return a[++i];
}

}  // namespace

Pedido LePedido(const QStringList& a) {
  Pedido p;
  if (a.isEmpty()) throw EUso(QStringLiteral("falta o comando"));
  // Help counts only as the sole argument; "ajuda x" goes on and is refused as an unknown command.
  if (a.size() == 1 && (a[0] == u"--help" || a[0] == u"-h" || a[0] == u"ajuda")) {
    p.comando = QStringLiteral("ajuda");
    return p;
  }
  p.comando = a[0];
  QStringList posicionais;
  for (qsizetype i = 1; i < a.size(); ++i) {
    const QString& s = a[i];
    // Options are recognised only for publicar; for any other command, a word starting with -- is
    // refused as unknown.
    if (p.comando == u"publicar" && s == u"--compactar") {
      p.compactar = true;
    } else if (p.comando == u"publicar" && s == u"--descricao") {
      p.descricao = Valor(a, i);
    } else if (p.comando == u"publicar" && s == u"--codigo") {
      p.codigo = platform::rtl::Trim(Valor(a, i));
      if (p.codigo->isEmpty()) throw EUso(QStringLiteral("--codigo não pode ser vazio"));
    } else if (p.comando == u"publicar" && s == u"--versao") {
      p.versao = VersaoDoCatalogo(Valor(a, i));
    } else if (s.startsWith(u"--")) {
      throw EUso(QStringLiteral("opção desconhecida: %1").arg(s));
    } else {
      posicionais << s;
    }
  }
  const qsizetype esperados = p.comando == u"publicar" ? 2 : 1;
  // The command is checked before the count, so a misspelt command is reported as such, not as a
  // wrong number of arguments.
  if (p.comando != u"criar" && p.comando != u"publicar" && p.comando != u"listar" &&
      p.comando != u"verificar" && p.comando != u"plano")
    throw EUso(QStringLiteral("comando desconhecido: %1").arg(p.comando));
  if (posicionais.size() != esperados)
    throw EUso(QStringLiteral("%1 espera %2 argumento(s), recebeu %3")
                   .arg(p.comando)
                   .arg(esperados)
                   .arg(posicionais.size()));
  for (const QString& s : posicionais)
    if (platform::rtl::Trim(s).isEmpty()) throw EUso(QStringLiteral("argumento vazio"));
  // plano's one positional is a folder and every other command's is a database; publicar's second
  // positional is the file.
  if (p.comando == u"plano")
    p.pasta = posicionais[0];
  else
    p.base = posicionais[0];
  if (p.comando == u"publicar") p.arquivo = posicionais[1];
  return p;
}

}  // namespace catalogo
