/*
 * Builds the data module. The constructor creates the connection and its three queries as named
 * children of the module, binds every query to the connection, hooks the two connection events and
 * then runs DataModuleCreate to fill the connection parameters. The database path is left empty
 * there and filled only in the before-connect handler, so it is resolved at each connect; the
 * after-connect handler then decides conexaoTabEXE_OK.
 */
#include "data/BaseDados.h"

#include "data/UpdateDatabaseCredentials.h"
#include "environment/FolderResolver.h"
#include "platform/rtl/FormatSettings.h"

namespace data {

// Null until the program's start-up assigns it; nothing in this file sets it.
Tdm* dm = nullptr;

namespace {

// Hands the new component to `owner` through its constructor and gives it its name.
template <typename T>
T* Make(Tdm* owner, const char* name) {
  T* component = new T(owner);
  component->SetName(QLatin1String(name));
  return component;
}

}  // namespace

Tdm::Tdm(platform::rtl::TComponent* owner)
    : TComponent(owner),
      conTabEXE(Make<TFDConnection>(this, "conTabEXE")),
      sqlVScriptTabExe(Make<TFDQuery>(this, "sqlVScriptTabExe")),
      sqlTabEXE(Make<TFDQuery>(this, "sqlTabEXE")),
      sqlTabEXEblob(Make<TFDQuery>(this, "sqlTabEXEblob")) {
  SetName(QStringLiteral("dm"));
  for (TFDQuery* q : {sqlVScriptTabExe, sqlTabEXE, sqlTabEXEblob}) q->SetConnection(conTabEXE);
  conTabEXE->BeforeConnect = [this](platform::rtl::TComponent* s) { conTabEXEBeforeConnect(s); };
  conTabEXE->AfterConnect = [this](platform::rtl::TComponent* s) { conTabEXEAfterConnect(s); };
  DataModuleCreate(this);
}

void Tdm::DataModuleCreate(platform::rtl::TComponent*) {
  platform::rtl::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  conexaoTabEXE_OK = false;
  platform::db::TFDConnectionDefParams& p = conTabEXE->Params();
  p.Clear();
  p.Add(QStringLiteral("DriverID=FB"));
  p.Add(QStringLiteral("DriverName=Firebird"));
  p.Add(QStringLiteral("Database="));
  p.Add(QStringLiteral("User_Name=") + TabExeUserName());
  p.Add(QStringLiteral("Password=") + TabExePassword());
  p.Add(QStringLiteral("CharacterSet=WIN1252"));
  p.Add(QStringLiteral("ServerCharSet=WIN1252"));
  p.Add(QStringLiteral("SQLDialect=3"));
  p.Add(QStringLiteral("UseUnicode=False"));
}

void Tdm::conTabEXEBeforeConnect(platform::rtl::TComponent*) {
  conTabEXE->Params().SetValue(
      QStringLiteral("DataBase"),
      environment::RetornaDiretorio(QStringLiteral("TB")) + QStringLiteral("TABEXE.FDB"));
}

void Tdm::conTabEXEAfterConnect(platform::rtl::TComponent*) {
  conexaoTabEXE_OK = true;
  TFDQuery* q = sqlVScriptTabExe;
  q->Close();
  q->SetSQL(QStringLiteral(
      "SELECT C.RDB$RELATION_NAME, C.RDB$FIELD_NAME AS FIELD_NAME FROM RDB$RELATION_FIELDS C "
      "WHERE C.RDB$RELATION_NAME = 'CONFIG'"));
  q->Open();
  // The first query asks the catalogue whether CONFIG has any columns, so the second query, which
  // reads CONFIG itself, runs only on databases that have the table.
  if (q->RecordCount() > 0) {
    q->Close();
    q->SetSQL(QStringLiteral(
        "SELECT NOMEPARAM, VALOR FROM CONFIG WHERE NOMEPARAM = 'ATUALIZA_PELO_COMPARTILHAMENTO' "
        "AND VALOR = 'S'"));
    q->Open();
    if (q->RecordCount() > 0) conexaoTabEXE_OK = false;
  }
  q->Close();
}

}  // namespace data
