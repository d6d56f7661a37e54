// criar: a new, empty update database with the two tables the updater reads.
#include "catalogo/Base.h"
#include "catalogo/Comandos.h"
#include "platform/db/Query.h"

namespace catalogo {

namespace {

// Run in this order once the database exists; ATUALIZACAO holds one row per published file, with
// the stored copy in ARQUIVOSALVO.
const char* const kTabelas[] = {
    "CREATE TABLE ATUALIZACAO (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, ARQUIVO VARCHAR(60), "
    "DESCRICAO VARCHAR(80), NOMEARQSALVO VARCHAR(60), EXTARQSALVO VARCHAR(10), "
    "VERSAO VARCHAR(20), ARQUIVOSALVO BLOB SUB_TYPE 0)",
    "CREATE TABLE CONFIG (NOMEPARAM VARCHAR(60) NOT NULL PRIMARY KEY, VALOR VARCHAR(60))",
};

}  // namespace

// Creates the database itself, so it does not call AbreCatalogo, whose table check would fail
// before the tables exist.
int Criar(const Pedido& p, QTextStream& out) {
  auto conexao = ConexaoBase(p.base);
  conexao->Create();
  platform::db::TFDQuery q;
  q.SetConnection(conexao.get());
  for (const char* sql : kTabelas) {
    q.SetSQL(QLatin1String(sql));
    q.ExecSQL();
  }
  q.SetConnection(nullptr);
  conexao->Close();
  out << "base criada: " << p.base << "\n";
  return 0;
}

}  // namespace catalogo
