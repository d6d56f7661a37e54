/*
 * Keeps one registration row of a suite database in memory and answers questions about it.
 * Construction calls refreshConnection. That call opens the connection when the partition is not
 * negative, tells the server the partition and, once per partition, runs CarregaCadCli: the
 * structure repair adds any listed column the catalogue lacks, then LoadRow copies the row's
 * columns into fields. The statements on CADCLI, CONFIG_KOVA, TABEMPRESA and AUTORCAM append
 * FiltraDB, whose clause depends on EstruturaDB reading VERSAO. Parameters go through a provider
 * into a client dataset that stays open as a cache.
 */
#include "data/ClasseCadCli.h"

#include <QRegularExpression>
#include <QSet>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Trim.h"

namespace data {

using platform::dataset::TProviderOption;

namespace {

// The version from which the suite's tables carry the partition column DB.
constexpr int kVersaoComParticao = 15344;

// One column that may be missing: its table, its column name (both upper case, as the repair
// compares them) and the statement that adds it.
struct Coluna {
  const char* tabela;
  const char* coluna;
  const char* comando;
};

// Columns older databases may lack, in the order they are added.
constexpr Coluna kColunas[] = {
    {"CADCLI", "EST", "ALTER TABLE CADCLI ADD EST VARCHAR(2)"},
    {"CADCLI", "MEXER", "ALTER TABLE CADCLI ADD MEXER VARCHAR(4)"},
    {"CADCLI", "CGC", "ALTER TABLE CADCLI ADD CGC VARCHAR(18)"},
    {"CADCLI", "CLNT1", "ALTER TABLE CADCLI ADD CLNT1 VARCHAR(80)"},
    {"CADCLI", "CONTROLE_RESERVA", "ALTER TABLE CADCLI ADD CONTROLE_RESERVA VARCHAR(1)"},
    {"CADCLI", "CID", "ALTER TABLE CADCLI ADD CID VARCHAR(30)"},
    {"CADCLI", "SEMXML", "ALTER TABLE CADCLI ADD SEMXML VARCHAR(1)"},
    {"CADCLI", "CICLO_PPA", "ALTER TABLE CADCLI ADD CICLO_PPA INTEGER"},
    {"CADCLI", "PCASP", "ALTER TABLE CADCLI ADD PCASP VARCHAR(1)"},
    {"CADCLI", "CIDADE_IBGE", "ALTER TABLE CADCLI ADD CIDADE_IBGE VARCHAR(7)"},
    {"CADCLI", "CARREGA_XML", "ALTER TABLE CADCLI ADD CARREGA_XML VARCHAR(1)"},
    {"CADCLI", "EMPRESA", "ALTER TABLE CADCLI ADD EMPRESA INTEGER"},
    {"TABEMPRESA", "TIPO", "ALTER TABLE TABEMPRESA ADD TIPO INTEGER"},
};

// Asks the catalogue for exactly the listed pairs, one OR-ed condition per entry, e.g.
// "(RDB$RELATION_NAME = 'CADCLI' AND RDB$FIELD_NAME = 'EST')"; TRIM drops the blanks the catalogue
// pads names with.
QString ListagemDasColunas() {
  QString sql = QStringLiteral(
      "SELECT TRIM(RDB$RELATION_NAME) AS TBL, TRIM(RDB$FIELD_NAME) AS CLMN "
      "FROM RDB$RELATION_FIELDS WHERE ");
  bool first = true;
  for (const Coluna& c : kColunas) {
    if (!first) sql += QStringLiteral(" OR ");
    first = false;
    sql += QStringLiteral("(RDB$RELATION_NAME = '%1' AND RDB$FIELD_NAME = '%2')")
               .arg(QLatin1String(c.tabela), QLatin1String(c.coluna));
  }
  return sql;
}

// Column names reach SQL text as they are, so only plain identifiers are let through.
void ChecaNomeDeCampo(const QString& campo) {
  // A letter followed by at most 62 letters, digits, '_' or '$', so names of 1 to 63 characters;
  // spaces, quotes and punctuation are refused before reaching SQL.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
  if (!plain.match(campo).hasMatch())
    throw platform::rtl::Exception(
        QStringLiteral("Campo: %1 não é um nome de coluna válido da tabela cadcli.").arg(campo));
}

}  // namespace

TCadCli::TCadCli(platform::db::TFDConnection* _Conexao, int _db)
    : vNROSCRIPT(-1),
      FQuery(std::make_unique<TFDQuery>()),
      FQryAux(std::make_unique<TFDQuery>()),
      FSqlConfig_KOVA(std::make_unique<TFDQuery>()),
      FSqlConfigSource(std::make_unique<QueryProviderSource>(*FSqlConfig_KOVA)),
      FDspConfig_KOVA(std::make_unique<platform::dataset::TDataSetProvider>()),
      FCdsConfig_KOVA(std::make_unique<TClientDataSet>()),
      FConexao(_Conexao),
      FDB(_db) {
  // With a non-negative partition this opens the connection if needed, so a failure to connect
  // propagates out of the constructor.
  refreshConnection(_db);
}

// Teardown goes from consumers to sources: the client dataset before its provider, and the
// provider's source before the query it was built on.
TCadCli::~TCadCli() {
  FQuery->Close();
  FQuery.reset();
  FQryAux->Close();
  FQryAux.reset();
  FCdsConfig_KOVA.reset();
  FDspConfig_KOVA.reset();
  FSqlConfig_KOVA->Close();
  FSqlConfigSource.reset();
  FSqlConfig_KOVA.reset();
}

bool TCadCli::Connected() const {
  return FConexao && FConexao->Connected();
}

void TCadCli::Prepare(TFDQuery& query, const QString& sql) {
  query.Close();
  query.SetConnection(FConexao);
  query.SetSQL(sql);
}

QString TCadCli::ReadFirst(const QString& sql, const QString& column) {
  if (!Connected()) return QString();
  Prepare(*FQuery, sql);
  FQuery->Open();
  // An empty result gives "" rather than an error, which lets Empresa, Lei and the lock reads
  // treat a missing row as an empty value.
  const QString value = FQuery->IsEmpty() ? QString() : FQuery->FieldByName(column)->AsString();
  FQuery->Close();
  return value;
}

bool TCadCli::EstruturaDB() {
  // A negative vNROSCRIPT means the version is not yet known; once read, the cached flag is
  // returned without a query. An empty VERSAO leaves -1, so the next call asks again.
  if (Connected() && vNROSCRIPT < 0) {
    FEstruturaDB = false;
    Prepare(*FQuery, QStringLiteral("SELECT NROSCRIPT FROM VERSAO"));
    FQuery->Open();
    if (!FQuery->IsEmpty()) {
      vNROSCRIPT = FQuery->FieldByName(QStringLiteral("NROSCRIPT"))->AsInteger();
      // For example NROSCRIPT 15344 gives true and 15343 false; false makes DB return -1 and
      // FiltraDB return "".
      FEstruturaDB = vNROSCRIPT >= kVersaoComParticao;
    }
    FQuery->Close();
  }
  return FEstruturaDB;
}

int TCadCli::DB() {
  return EstruturaDB() ? FDB : -1;
}

// With DB 3, ALIAS "CC" and TPFILTRO "WHERE" the result is "  WHERE CC.DB = 3 "; with both empty
// it is " DB = 3 ". The blanks let callers append it straight after a table name.
QString TCadCli::FiltraDB(const QString& ALIAS, const QString& TPFILTRO) {
  const int db = DB();
  if (db < 0) return QString();
  QString prefix;
  if (!platform::rtl::Trim(TPFILTRO).isEmpty())
    prefix = u' ' + platform::rtl::Trim(TPFILTRO) + u' ';
  if (!platform::rtl::Trim(ALIAS).isEmpty()) prefix += platform::rtl::Trim(ALIAS) + u'.';
  return u' ' + prefix + QStringLiteral("DB = ") + QString::number(db) + u' ';
}

void TCadCli::refreshConnection(int _db) {
  // A change of partition marks the row stale so that CarregaCadCli below reloads it for the new
  // partition.
  if (_db != FDB) FAtualizado = false;
  FDB = _db;
  // A negative partition forgets the structure version and does not open a closed connection; an
  // already open one still gets the context and the load.
  if (_db < 0)
    vNROSCRIPT = -1;
  else if (!FConexao->Connected())
    FConexao->Open();
  if (FConexao->Connected()) {
    setContextoDB(FConexao);
    CarregaCadCli();
  }
}

void TCadCli::setContextoDB(platform::db::TFDConnection* _Conexao) {
  if (!_Conexao || !_Conexao->Connected()) return;
  try {
    TFDQuery query;
    query.SetConnection(_Conexao);
    query.SetSQL(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO(:NOME, :VALOR)"));
    query.ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("_DB"));
    query.ParamByName(QStringLiteral("VALOR"))
        .SetAsString(platform::rtl::Trim(QString::number(FDB)));
    query.ExecSQL();
  } catch (...) {
    // A database without the procedure works unpartitioned on the server side.
  }
}

void TCadCli::CarregaCadCli() {
  // Loads at most once per partition; FAtualizado is cleared only by refreshConnection with a
  // different number.
  if (!Connected() || FAtualizado) return;
  // Closing the parameter cache makes the next RETORNA_PARAMETRO reopen it with the current
  // partition's filter.
  FCdsConfig_KOVA->Close();
  FSqlConfig_KOVA->Close();
  RepairStructure();
  LoadRow();
}

void TCadCli::RepairStructure() {
  try {
    Prepare(*FQuery, ListagemDasColunas());
    QSet<QString> present;
    for (FQuery->Open(); !FQuery->Eof(); FQuery->Next()) {
      present.insert(FQuery->FieldByName(QStringLiteral("TBL"))->AsString().toUpper() + u';' +
                     FQuery->FieldByName(QStringLiteral("CLMN"))->AsString().toUpper());
    }
    FQuery->Close();
    for (const Coluna& c : kColunas) {
      // Columns are added in the table's order, one statement each; a failure also skips the
      // remaining additions, since the single catch is outside the loop.
      if (present.contains(QLatin1String(c.tabela) + u';' + QLatin1String(c.coluna))) continue;
      Prepare(*FQryAux, QLatin1String(c.comando));
      FQryAux->ExecSQL();
    }
  } catch (...) {
    // An old database the user may not alter still loads with the columns it has.
  }
}

void TCadCli::LoadRow() {
  Prepare(*FQuery,
          QStringLiteral("SELECT CC.EST, CC.MEXER, CC.CGC, CC.SEMXML, CC.CLNT1, CC.CICLO_PPA, "
                         "CC.CONTROLE_RESERVA, CC.CID, CC.CGC, CC.ENDERE, CC.PCASP, "
                         "CC.CIDADE_IBGE, CC.CARREGA_XML, CC.EMPRESA, CC.ORDCRE FROM CADCLI CC") +
              FiltraDB(QStringLiteral("CC"), QStringLiteral("WHERE")));
  FQuery->Open();
  // Set only after Open succeeds, so a failing SELECT leaves the row stale and the next load tries
  // again.
  FAtualizado = true;
  const bool row = !FQuery->IsEmpty();
  auto text = [&](const char* name) {
    return row ? FQuery->FieldByName(QLatin1String(name))->AsString() : QString();
  };
  // Only the exact text "S" counts as yes; "s" or "SIM" read as false.
  auto yes = [&](const char* name) { return text(name) == u"S"; };
  FExercicio = text("MEXER");
  FEstado = text("EST");
  FCNPJ = text("CGC");
  FSEMXML = yes("SEMXML");
  FCarregaXML = yes("CARREGA_XML");
  FCLNT1 = text("CLNT1");
  FCicloPPA = row ? FQuery->FieldByName(QStringLiteral("CICLO_PPA"))->AsInteger() : 0;
  FCONTROLE_RESERVA = yes("CONTROLE_RESERVA");
  FCidade = text("CID");
  FENDERECO = text("ENDERE");
  FPCASP = yes("PCASP");
  FCidade_IBGE = text("CIDADE_IBGE");
  FOrdcre = yes("ORDCRE");
  FQuery->Close();
}

QString TCadCli::GetCampo(const QString& campo) {
  if (!Connected()) return QString();
  ChecaNomeDeCampo(campo);
  Prepare(*FQuery,
          QStringLiteral("select * from cadcli ") + FiltraDB(QString(), QStringLiteral("WHERE")));
  FQuery->Open();
  // The column is looked up in the result of select *, so a name that passes the identifier check
  // but is not a column of CADCLI raises the message below.
  const auto* field = FQuery->FindField(campo);
  if (!field)
    throw platform::rtl::Exception(
        QStringLiteral("Campo: ") + campo +
        QStringLiteral(" não encontrado na tabela cadcli.\r\n"
                       "Por favor atualizar o sistema ou entra em contato com o nosso suporte"));
  return field->AsString();
}

void TCadCli::SetCampo(const QString& campo, const QString& valor) {
  if (!Connected()) return;
  ChecaNomeDeCampo(campo);
  const QString filtro = FiltraDB(QString(), QStringLiteral("WHERE"));
  if (valor.isEmpty()) {
    Prepare(*FQuery,
            QStringLiteral("UPDATE CADCLI SET ") + campo + QStringLiteral(" = NULL ") + filtro);
  } else {
    // The value travels as a parameter; only the checked column name and the partition clause
    // become statement text.
    Prepare(*FQuery,
            QStringLiteral("UPDATE CADCLI SET ") + campo + QStringLiteral(" = :VALOR ") + filtro);
    FQuery->ParamByName(QStringLiteral("VALOR")).SetAsString(valor);
  }
  FQuery->ExecSQL();
}

QString TCadCli::RETORNA_PARAMETRO(const QString& MODULO, const QString& PARAMETRO) {
  QString result;
  if (!Connected()) return result;
  // Filled on the first call and kept open, so later calls look pairs up in memory until
  // FECHA_CDS_PARAMETRO or a reload closes it.
  if (!FCdsConfig_KOVA->Active()) {
    FCdsConfig_KOVA->Close();
    FSqlConfig_KOVA->Close();
    FSqlConfig_KOVA->SetConnection(FConexao);
    FDspConfig_KOVA->SetDataSet(FSqlConfigSource.get());
    FDspConfig_KOVA->SetOptions(TProviderOption::poIncFieldProps | TProviderOption::poAutoRefresh |
                                TProviderOption::poPropogateChanges |
                                TProviderOption::poAllowCommandText);
    FCdsConfig_KOVA->SetProvider(FDspConfig_KOVA.get());
    FCdsConfig_KOVA->SetCommandText(
        QStringLiteral("SELECT A.MODULO, A.PARAMETRO, A.VALOR FROM CONFIG_KOVA A ") +
        FiltraDB(QStringLiteral("A"), QStringLiteral("WHERE")));
    FCdsConfig_KOVA->Open();
    // The two-field index is what FindKey below searches, MODULO first and PARAMETRO second.
    FCdsConfig_KOVA->SetIndexFieldNames(QStringLiteral("MODULO;PARAMETRO"));
  }
  if (FCdsConfig_KOVA->FindKey({MODULO, PARAMETRO}))
    result = platform::rtl::Trim(FCdsConfig_KOVA->FieldByName(QStringLiteral("VALOR")).AsString());
  return result;
}

void TCadCli::FECHA_CDS_PARAMETRO() {
  FCdsConfig_KOVA->Close();
}

QString TCadCli::Empresa() {
  if (!Connected()) return QString();
  return ReadFirst(QStringLiteral("select empresa from cadcli ") +
                       FiltraDB(QStringLiteral("CADCLI"), QStringLiteral("WHERE")),
                   QStringLiteral("empresa"));
}

QString TCadCli::EmpresaTipo() {
  if (!Connected()) return QString();
  // The partition test is joined with AND onto the ON condition, since this statement has no WHERE
  // of its own.
  return ReadFirst(QStringLiteral("select a.tipo from tabempresa a inner join cadcli b on "
                                  "b.empresa = a.empresa ") +
                       FiltraDB(QStringLiteral("B"), QStringLiteral("AND")),
                   QStringLiteral("Tipo"));
}

bool TCadCli::Implantado() {
  if (!Connected()) return false;
  // COALESCE turns a NULL ORCAMENTO into 'IMPLANTADO', so an empty column counts as installed; no
  // row at all gives "" and so false.
  return ReadFirst(QStringLiteral("select coalesce(orcamento, 'IMPLANTADO') as orcamento from "
                                  "cadcli ") +
                       FiltraDB(QStringLiteral("CADCLI"), QStringLiteral("WHERE")),
                   QStringLiteral("orcamento")) == u"IMPLANTADO";
}

QString TCadCli::Lei(const QString& column, const QString& tipolei) {
  if (!Connected()) return QString();
  const QString filtro = FiltraDB(QStringLiteral("AUTORCAM"), QStringLiteral("WHERE"));
  // When FiltraDB already wrote a WHERE, the law type joins it with AND; unpartitioned, it opens
  // the WHERE itself.
  const QString condicao = (filtro.isEmpty() ? QStringLiteral(" where tipolei = '")
                                             : QStringLiteral(" and tipolei = '")) +
                           tipolei + u'\'';
  return ReadFirst(
      QStringLiteral("select ") + column + QStringLiteral(" from AUTORCAM ") + filtro + condicao,
      column);
}

QString TCadCli::LeiPPAInicial() {
  return Lei(QStringLiteral("LEI"), QStringLiteral("PPA"));
}
QString TCadCli::LeiLDOInicial() {
  return Lei(QStringLiteral("LEI"), QStringLiteral("LDO"));
}
// Which law type marks the LOA law is not settled; it reads the LDO law as it always has.
QString TCadCli::LeiLOAInicial() {
  return Lei(QStringLiteral("LEI"), QStringLiteral("LDO"));
}
QString TCadCli::PKLeiPPAInicial() {
  return Lei(QStringLiteral("PK_AUTORCAM"), QStringLiteral("PPA"));
}
QString TCadCli::PKLeiLDOInicial() {
  return Lei(QStringLiteral("PK_AUTORCAM"), QStringLiteral("LDO"));
}

QString TCadCli::ReadLock(QString& cache, const QString& column) {
  // The cache is refilled only while it is blank after trimming, so a lock column holding only
  // blanks or NULL is read again on every call.
  if (Connected() && platform::rtl::Trim(cache).isEmpty())
    cache = ReadFirst(QStringLiteral("select ") + column + QStringLiteral(" FROM CADCLI ") +
                          FiltraDB(QString(), QStringLiteral("WHERE")),
                      column);
  return cache;
}

QString TCadCli::TRAVA() {
  return ReadLock(FTRAVA, QStringLiteral("TRAVA"));
}
QString TCadCli::TRAVADIARIO() {
  return ReadLock(FTRAVADIARIO, QStringLiteral("TRAVADIARIO"));
}
void TCadCli::SetTRAVA(const QString& value) {
  if (Connected()) SetCampo(QStringLiteral("TRAVA"), value);
}
void TCadCli::SetTRAVADIARIO(const QString& value) {
  if (Connected()) SetCampo(QStringLiteral("TRAVADIARIO"), value);
}

}  // namespace data
