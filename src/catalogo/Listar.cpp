// listar: the catalogue as it stands, one row a line, fields separated by tabs.
#include "catalogo/Base.h"
#include "catalogo/Comandos.h"
#include "platform/db/Query.h"
#include "platform/rtl/Trim.h"

namespace catalogo {

// Writes every row ordered by file name, separated by tabs. A missing VERSAO is shown as 0. A row
// without a stored file shows - as its size.
int Listar(const Pedido& p, QTextStream& out) {
  auto conexao = ConexaoBase(p.base);
  AbreCatalogo(*conexao);
  platform::db::TFDQuery q;
  q.SetConnection(conexao.get());
  q.SetSQL(QStringLiteral(
      "SELECT CODIGO, ARQUIVO, COALESCE(VERSAO, '0') AS VERSAO, NOMEARQSALVO, EXTARQSALVO, "
      "OCTET_LENGTH(ARQUIVOSALVO) AS TAMANHO, DESCRICAO FROM ATUALIZACAO ORDER BY ARQUIVO"));
  q.Open();
  // Each text field is trimmed before printing, so stray spaces in stored values do not shift the
  // columns.
  auto texto = [&](const char* campo) {
    return platform::rtl::Trim(q.FieldByName(QLatin1String(campo))->AsString());
  };
  // IsEmpty is checked as well, so an empty table prints nothing.
  for (; !q.IsEmpty() && !q.Eof(); q.Next()) {
    const platform::db::TField* tamanho = q.FieldByName(QStringLiteral("TAMANHO"));
    out << texto("CODIGO") << '\t' << texto("ARQUIVO") << '\t' << texto("VERSAO") << '\t'
        << texto("NOMEARQSALVO") + texto("EXTARQSALVO") << '\t'
        << (tamanho->IsNull() ? QStringLiteral("-") : tamanho->AsString()) << '\t'
        << texto("DESCRICAO") << '\n';
  }
  q.Close();
  q.SetConnection(nullptr);
  conexao->Close();
  return 0;
}

}  // namespace catalogo
