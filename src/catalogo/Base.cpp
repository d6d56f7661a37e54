/*
 * Builds and opens the connection to the update database. ConexaoBase only fills in the
 * connection's parameters. AbreCatalogo must then be called to open it and confirm the ATUALIZACAO
 * table exists before any command queries it.
 */
#include "catalogo/Base.h"

#include <QFileInfo>

#include "data/UpdateDatabaseCredentials.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"

namespace catalogo {

std::unique_ptr<platform::db::TFDConnection> ConexaoBase(const QString& base) {
  auto conexao = std::make_unique<platform::db::TFDConnection>();
  // A name holding a colon is passed as written, since it may name a server. A name without one is
  // made absolute against the working folder.
  const QString database = base.contains(u':') ? base : QFileInfo(base).absoluteFilePath();
  auto& p = conexao->Params();
  p.Add(QStringLiteral("DriverID=FB"));
  p.Add(QStringLiteral("Database=") + database);
  p.Add(QStringLiteral("User_Name=") + data::TabExeUserName());
  p.Add(QStringLiteral("Password=") + data::TabExePassword());
  p.Add(QStringLiteral("CharacterSet=WIN1252"));
  p.Add(QStringLiteral("SQLDialect=3"));
  return conexao;
}

void AbreCatalogo(platform::db::TFDConnection& conexao) {
  conexao.Open();
  platform::db::TFDQuery q;
  q.SetConnection(&conexao);
  q.SetSQL(
      QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME"));
  q.ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("ATUALIZACAO"));
  q.Open();
  // The count is 0 when no relation has that name, so the check does not rely on a query against
  // ATUALIZACAO itself failing.
  const bool existe = q.FieldByName(QStringLiteral("N"))->AsLargeInt() > 0;
  q.Close();
  if (!existe)
    throw platform::rtl::Exception(
        QStringLiteral("a base não tem a tabela ATUALIZACAO (crie-a com kova-catalogo criar)"));
}

}  // namespace catalogo
