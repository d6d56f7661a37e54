// verificar: every row of the catalogue checked as a workstation would use it; each row that
// fails is named with its reasons.
#include <QTemporaryDir>

#include "catalogo/Base.h"
#include "catalogo/Comandos.h"
#include "catalogo/Verificacao.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"

namespace catalogo {

namespace {

// Saves the row's stored file into `pasta`; the path, or empty when the row has none.
QString SalvaGravado(platform::db::TFDConnection& conexao, const QString& codigo,
                     const QString& pasta) {
  // Uses its own query on the same connection, leaving the caller's row loop in place. A missing
  // row or a null blob leaves the path empty, which ProblemasDaLinha reports.
  platform::db::TFDQuery q;
  q.SetConnection(&conexao);
  q.SetSQL(QStringLiteral("SELECT ARQUIVOSALVO FROM ATUALIZACAO WHERE CODIGO = :CODIGO"));
  q.ParamByName(QStringLiteral("CODIGO")).SetAsString(codigo);
  q.Open();
  QString caminho;
  const platform::db::TField* blob =
      q.IsEmpty() ? nullptr : q.FieldByName(QStringLiteral("ARQUIVOSALVO"));
  if (blob && !blob->IsNull()) {
    // The copy is always named "gravado" inside the scratch folder the caller passes.
    caminho = pasta + QStringLiteral("/gravado");
    blob->SaveToFile(caminho);
  }
  q.Close();
  return caminho;
}

}  // namespace

int Verificar(const Pedido& p, QTextStream& out) {
  auto conexao = ConexaoBase(p.base);
  AbreCatalogo(*conexao);
  platform::db::TFDQuery q;
  q.SetConnection(conexao.get());
  q.SetSQL(QStringLiteral(
      "SELECT CODIGO, ARQUIVO, DESCRICAO, NOMEARQSALVO, EXTARQSALVO, COALESCE(VERSAO, '0') AS "
      "VERSAO FROM ATUALIZACAO ORDER BY ARQUIVO"));
  q.Open();
  int linhas = 0, falhas = 0;
  for (; !q.IsEmpty() && !q.Eof(); q.Next()) {
    const updater::LinhaCatalogo linha = updater::LinhaDaConsulta(q);
    // A fresh temporary folder for each row keeps one row's extracted files apart from another's;
    // QTemporaryDir removes it when the iteration ends.
    QTemporaryDir trabalho;
    if (!trabalho.isValid())
      throw platform::rtl::Exception(
          QStringLiteral("sem pasta temporária: %1").arg(trabalho.errorString()));
    QStringList problemas;
    // A failure to save or unpack counts as a problem of this row only, so the remaining rows are
    // still checked.
    try {
      problemas = ProblemasDaLinha(linha, SalvaGravado(*conexao, linha.codigo, trabalho.path()),
                                   trabalho.path());
    } catch (const platform::rtl::Exception& e) {
      problemas << QStringLiteral("não foi possível ler o arquivo gravado: ") + e.Message();
    }
    ++linhas;
    if (problemas.isEmpty()) continue;
    ++falhas;
    out << "FALHA " << linha.codigo << ' ' << linha.arquivo << ": "
        << problemas.join(QStringLiteral("; ")) << '\n';
  }
  q.Close();
  q.SetConnection(nullptr);
  conexao->Close();
  out << linhas << " linha(s) verificada(s), " << falhas << " com problema\n";
  // The exit status is 1 when any row failed, e.g. 12 rows with 1 failure print "12 linha(s)
  // verificada(s), 1 com problema" and return 1.
  return falhas == 0 ? 0 : 1;
}

}  // namespace catalogo
