/*
 * Tests TCadCli, which reads one partition's row of the CADCLI registration table through a
 * TFDConnection it is given. Each test builds a Firebird database from SuiteSchema, usually plus
 * kDados, and points con_ at it. Constructing TCadCli with a partition does several things. It
 * reads NROSCRIPT from VERSAO, adds missing columns, stores the partition in the session through
 * SET_CONTEXTO and loads the row. The version decides whether rows are filtered by DB.
 * refreshConnection repeats the context step and reloads only when the partition changes.
 * RETORNA_PARAMETRO answers from a CONFIG_KOVA cache that lasts until FECHA_CDS_PARAMETRO or a
 * reload.
 */
#include "data/ClasseCadCli.h"

#include <gtest/gtest.h>

#include "FirebirdFixture.h"
#include "data/InterceptFireDAC.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "support/TempDir.h"

using data::TCadCli;
using test_support::TempDir;

namespace {

// Builds the QString from UTF-8, so accented literals compare equal to what the class returns.
QString Str(const char* s) {
  return QString::fromUtf8(s);
}

// The full registration table: the repair finds nothing to add here, as the RDB$FORMAT test
// checks.
const char* const kCadCliCompleta =
    "CREATE TABLE CADCLI (DB INTEGER, EST VARCHAR(2), MEXER VARCHAR(4), CGC VARCHAR(18), "
    "CLNT1 VARCHAR(80), CONTROLE_RESERVA VARCHAR(1), CID VARCHAR(30), SEMXML VARCHAR(1), "
    "CICLO_PPA INTEGER, PCASP VARCHAR(1), CIDADE_IBGE VARCHAR(7), CARREGA_XML VARCHAR(1), "
    "EMPRESA INTEGER, ENDERE VARCHAR(60), ORDCRE VARCHAR(1), ORCAMENTO VARCHAR(20), "
    "TRAVA VARCHAR(40), TRAVADIARIO VARCHAR(40))";

// The procedure keeps its arguments in the session, where the test reads them back, and
// counts its calls.
const char* const kSetContexto =
    "CREATE PROCEDURE SET_CONTEXTO (NOME VARCHAR(80), VALOR VARCHAR(80)) AS "
    "DECLARE N INTEGER; "
    "BEGIN "
    "  N = RDB$SET_CONTEXT('USER_SESSION', :NOME, :VALOR); "
    "  N = RDB$SET_CONTEXT('USER_SESSION', 'CHAMADAS', "
    "      COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'CHAMADAS') AS INTEGER), 0) + 1); "
    "END";

// A negative nroscript leaves VERSAO with no row; cadcli lets a test put an older CADCLI in place
// of the full one.
QStringList SuiteSchema(int nroscript, const char* cadcli = kCadCliCompleta) {
  QStringList s = {
      "CREATE TABLE VERSAO (NROSCRIPT INTEGER)",
      cadcli,
      "CREATE TABLE TABEMPRESA (EMPRESA INTEGER, TIPO INTEGER)",
      "CREATE TABLE CONFIG_KOVA (DB INTEGER, MODULO VARCHAR(20), PARAMETRO VARCHAR(40), "
      "VALOR VARCHAR(100))",
      "CREATE TABLE AUTORCAM (PK_AUTORCAM INTEGER NOT NULL PRIMARY KEY, DB INTEGER, "
      "TIPOLEI VARCHAR(3), LEI VARCHAR(20))",
      kSetContexto,
  };
  if (nroscript >= 0) s << QStringLiteral("INSERT INTO VERSAO VALUES (%1)").arg(nroscript);
  return s;
}

// Two partitions: 1 (inserted first) and 3.
const QStringList kDados = {
    "INSERT INTO TABEMPRESA VALUES (10, 1)",
    "INSERT INTO TABEMPRESA VALUES (30, 2)",
    "INSERT INTO CADCLI (DB, EST, MEXER, CGC, CLNT1, CONTROLE_RESERVA, CID, SEMXML, CICLO_PPA, "
    "PCASP, CIDADE_IBGE, CARREGA_XML, EMPRESA, ENDERE, ORDCRE, ORCAMENTO, TRAVA) VALUES "
    "(1, 'MG', '2021', '11.111.111/0001-11', 'Prefeitura Um', 'N', 'Uberaba', 's', 2018, 'N', "
    "'3170107', 'N', 10, 'Rua A', 'N', NULL, 'T1')",
    "INSERT INTO CADCLI (DB, EST, MEXER, CGC, CLNT1, CONTROLE_RESERVA, CID, SEMXML, CICLO_PPA, "
    "PCASP, CIDADE_IBGE, CARREGA_XML, EMPRESA, ENDERE, ORDCRE, ORCAMENTO, TRAVA) VALUES "
    "(3, 'SP', '2023', '33.333.333/0001-33', 'Camara Tres', 'S', 'Sao Jose', 'S', 2022, 'S', "
    "'3549904', 'S', 30, 'Av. B', 'S', 'EM ANDAMENTO', NULL)",
    "INSERT INTO CONFIG_KOVA VALUES (3, 'TES', 'A', '  valor a  ')",
    "INSERT INTO CONFIG_KOVA VALUES (1, 'TES', 'C', 'so no um')",
    "INSERT INTO AUTORCAM VALUES (11, 1, 'PPA', '100/2017')",
    "INSERT INTO AUTORCAM VALUES (31, 3, 'PPA', '300/2021')",
    "INSERT INTO AUTORCAM VALUES (32, 3, 'LDO', '301/2022')",
};

class CadCliTest : public testing::Test {
 protected:
  // Only driver, path, user and character set are given; TCadCli and Read share con_, so Read sees
  // the session context the class set.
  void Create(const QStringList& statements) {
    path_ = tmp_.file("KOVA.FDB");
    test_support::CreateDatabase(path_, statements);
    con_.Params().Add("DriverID=FB");
    con_.Params().Add("Database=" + path_);
    con_.Params().Add("User_Name=DBUKOVA8");
    con_.Params().Add("CharacterSet=WIN1252");
  }
  void Run(const QStringList& statements) { test_support::RunStatements(path_, statements); }
  // A value read on the registry's own connection (the session context lives there).
  QString Read(const QString& sql) {
    platform::db::TFDQuery q;
    q.SetConnection(&con_);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields()[0]->AsString();
  }
  QString Context(const char* name) {
    return Read(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', '%1') FROM RDB$DATABASE")
                    .arg(QLatin1String(name)));
  }
  // RDB$FORMAT goes up with each change to a table's structure, so comparing it before and after
  // shows whether any ALTER ran.
  int Format(const char* table) {
    return Read(QStringLiteral("SELECT RDB$FORMAT FROM RDB$RELATIONS WHERE "
                               "RDB$RELATION_NAME = '%1'")
                    .arg(QLatin1String(table)))
        .toInt();
  }

  TempDir tmp_;
  QString path_;
  data::TFDConnection con_;
};

}  // namespace

TEST_F(CadCliTest, StructureVersionDecidesWhetherRowsAreFilteredByPartition) {
  // Versions 15343 and 15344 sit on either side of the threshold: below it there is no partition
  // structure and the load is unfiltered.
  Create(SuiteSchema(15343) + kDados);
  {
    TCadCli cli(&con_, 3);
    EXPECT_TRUE(con_.Connected());
    EXPECT_EQ(cli.NROSCRIPT(), 15343);
    EXPECT_FALSE(cli.EstruturaDB());
    EXPECT_EQ(cli.DB(), -1);
    EXPECT_EQ(cli.FiltraDB("CC", "WHERE"), "");
    EXPECT_EQ(cli.FiltraDB("", "AND"), "");
    // Unfiltered, the load takes the first row inserted, partition 1, although partition 3 was
    // asked for.
    EXPECT_EQ(cli.Exercicio(), "2021") << "the first row, unfiltered";
    EXPECT_EQ(cli.LeiPPAInicial(), "100/2017");
    EXPECT_EQ(Context("_DB"), "3") << "the context carries the partition whatever the version";
  }
  Run({"UPDATE VERSAO SET NROSCRIPT = 15344"});
  TCadCli cli(&con_, 3);
  EXPECT_TRUE(cli.EstruturaDB());
  EXPECT_EQ(cli.DB(), 3);
  // The alias is trimmed and a blank alias drops the prefix. The keyword is trimmed and put after
  // two spaces, and an empty keyword leaves just " A.DB = 3 ".
  EXPECT_EQ(cli.FiltraDB("CC", "WHERE"), "  WHERE CC.DB = 3 ");
  EXPECT_EQ(cli.FiltraDB(" ", "WHERE"), "  WHERE DB = 3 ");
  EXPECT_EQ(cli.FiltraDB(" B ", " AND "), "  AND B.DB = 3 ");
  EXPECT_EQ(cli.FiltraDB("A", ""), " A.DB = 3 ");

  // Exercicio comes from MEXER, CNPJ from CGC and ENDERECO from ENDERE. The flags are true for
  // 'S'. EmpresaTipo is TABEMPRESA.TIPO for company 30, which is 2. ORCAMENTO 'EM ANDAMENTO' makes
  // Implantado false.
  EXPECT_EQ(cli.Exercicio(), "2023");
  EXPECT_EQ(cli.Estado(), "SP");
  EXPECT_EQ(cli.CNPJ(), "33.333.333/0001-33");
  EXPECT_EQ(cli.CLNT1(), "Camara Tres");
  EXPECT_EQ(cli.CIDADE(), "Sao Jose");
  EXPECT_EQ(cli.ENDERECO(), "Av. B");
  EXPECT_EQ(cli.Cidade_IBGE(), "3549904");
  EXPECT_EQ(cli.CICLO_PPA(), 2022);
  EXPECT_TRUE(cli.SEMXML());
  EXPECT_TRUE(cli.CARREGAXML());
  EXPECT_TRUE(cli.CONTROLE_RESERVA());
  EXPECT_TRUE(cli.PCASP());
  EXPECT_TRUE(cli.GeraOrdemCreditoAutomatico());
  EXPECT_EQ(cli.Empresa(), "30");
  EXPECT_EQ(cli.EmpresaTipo(), "2");
  EXPECT_FALSE(cli.Implantado());
  EXPECT_EQ(cli.LeiPPAInicial(), "300/2021");
  EXPECT_EQ(cli.PKLeiPPAInicial(), "31");
  EXPECT_EQ(cli.LeiLDOInicial(), "301/2022");
  EXPECT_EQ(cli.PKLeiLDOInicial(), "32");
  // Partition 3 has no LOA row, and LeiLOAInicial returns the LDO law.
  EXPECT_EQ(cli.LeiLOAInicial(), "301/2022");
}

TEST_F(CadCliTest, RefreshToNoPartitionRereadsTheVersionAndReloadsUnfiltered) {
  Create(SuiteSchema(15344) + kDados);
  TCadCli cli(&con_, 3);
  EXPECT_EQ(Context("_DB"), "3");
  EXPECT_EQ(cli.Exercicio(), "2023");

  // Changed behind the object's back, to see which of them a refresh picks up.
  Run({"UPDATE VERSAO SET NROSCRIPT = 15350", "UPDATE CADCLI SET MEXER = '2024' WHERE DB = 3"});
  // Same partition: SET_CONTEXTO runs again, making CHAMADAS 2, but the row is not reloaded and
  // VERSAO is not read again.
  cli.refreshConnection(3);
  EXPECT_EQ(Context("CHAMADAS"), "2") << "the context is set again";
  EXPECT_EQ(cli.Exercicio(), "2023") << "same partition, no reload";
  EXPECT_EQ(cli.NROSCRIPT(), 15344) << "the version is read once";

  // A negative partition reads VERSAO again and reloads without a filter, so partition 1's values
  // come back.
  cli.refreshConnection(-1);
  EXPECT_EQ(Context("_DB"), "-1");
  EXPECT_EQ(cli.NROSCRIPT(), 15350) << "read again after a negative partition";
  EXPECT_EQ(cli.DB(), -1);
  EXPECT_EQ(cli.Exercicio(), "2021") << "reloaded without a partition filter";
  EXPECT_FALSE(cli.SEMXML()) << "'s' in lower case is not yes";
  EXPECT_TRUE(cli.Implantado()) << "ORCAMENTO null reads as implanted";

  cli.refreshConnection(3);
  EXPECT_EQ(Context("_DB"), "3");
  // Switching back to 3 reloads and now sees the MEXER changed earlier.
  EXPECT_EQ(cli.Exercicio(), "2024");
}

TEST_F(CadCliTest, AddsMissingColumnsInOrderAndTouchesNothingWhenAllExist) {
  Create(SuiteSchema(15344) + kDados);
  const int before = Format("CADCLI");
  { TCadCli cli(&con_, 3); }
  EXPECT_EQ(Format("CADCLI"), before) << "all thirteen columns there: no statement";
  // TABEMPRESA still at its first format, so TIPO, already there, was not touched either.
  EXPECT_EQ(Format("TABEMPRESA"), 1);
}

TEST_F(CadCliTest, AddsMexerThenCidToAnOlderRegistrationTable) {
  // This older table lacks MEXER and CID, and TIPO is dropped from TABEMPRESA, so the repair has
  // work on both tables.
  Create(SuiteSchema(15344,
                     "CREATE TABLE CADCLI (DB INTEGER, EST VARCHAR(2), CGC VARCHAR(18), "
                     "CLNT1 VARCHAR(80), CONTROLE_RESERVA VARCHAR(1), SEMXML VARCHAR(1), "
                     "CICLO_PPA INTEGER, PCASP VARCHAR(1), CIDADE_IBGE VARCHAR(7), "
                     "CARREGA_XML VARCHAR(1), EMPRESA INTEGER, ENDERE VARCHAR(60), "
                     "ORDCRE VARCHAR(1), TRAVA VARCHAR(40), TRAVADIARIO VARCHAR(40))")
         << "ALTER TABLE TABEMPRESA DROP TIPO"
         << "INSERT INTO CADCLI (DB, EST) VALUES (3, 'RJ')");
  const int before = Format("CADCLI");
  TCadCli cli(&con_, 3);
  EXPECT_EQ(cli.Estado(), "RJ");
  // Empty because the MEXER column just added holds NULL.
  EXPECT_EQ(cli.Exercicio(), "");
  // Two ALTERs: the columns are appended at positions 15 and 16, MEXER first, after the 15 the
  // older table had, and TIPO is restored in TABEMPRESA.
  EXPECT_EQ(Format("CADCLI"), before + 2);
  const QString at = QStringLiteral(
      "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CADCLI' "
      "AND RDB$FIELD_POSITION = %1");
  EXPECT_EQ(Read(at.arg(15)), "MEXER");
  EXPECT_EQ(Read(at.arg(16)), "CID");
  EXPECT_EQ(Read("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                 "'TABEMPRESA' AND RDB$FIELD_NAME = 'TIPO'"),
            "1");
}

TEST_F(CadCliTest, ParameterCacheIsReadOnceUntilClosed) {
  Create(SuiteSchema(15344) + kDados);
  TCadCli cli(&con_, 3);
  // Values are trimmed and only rows of the loaded partition count; module and parameter names
  // must match case exactly.
  EXPECT_EQ(cli.RETORNA_PARAMETRO("TES", "A"), "valor a");
  EXPECT_EQ(cli.RETORNA_PARAMETRO("TES", "C"), "") << "another partition's row";
  EXPECT_EQ(cli.RETORNA_PARAMETRO("tes", "A"), "") << "the pair is matched exactly";

  Run({"INSERT INTO CONFIG_KOVA VALUES (3, 'TES', 'B', 'novo')"});
  // The first call filled the cache, so the row inserted since is not seen until
  // FECHA_CDS_PARAMETRO empties it.
  EXPECT_EQ(cli.RETORNA_PARAMETRO("TES", "B"), "") << "answered from memory, no new query";
  cli.FECHA_CDS_PARAMETRO();
  EXPECT_EQ(cli.RETORNA_PARAMETRO("TES", "B"), "novo");

  Run({"UPDATE CONFIG_KOVA SET VALOR = 'outro' WHERE PARAMETRO = 'B'"});
  // Moving to partition 1 reloads, which empties the cache, so partition 1's row C is now found.
  cli.refreshConnection(1);
  EXPECT_EQ(cli.RETORNA_PARAMETRO("TES", "C"), "so no um") << "a load closes the cache";
}

TEST_F(CadCliTest, LocksAreWrittenAsParametersAndEmptyAsNull) {
  Create(SuiteSchema(15344) + kDados);
  TCadCli cli(&con_, 3);
  EXPECT_EQ(cli.TRAVA(), "");
  // The value with quotes and OR is stored literally, since the setters pass it as a parameter and
  // not inside the SQL text.
  cli.SetTRAVA(Str("d'Ávila ' OR ''='"));
  cli.SetTRAVADIARIO(Str("x"));
  EXPECT_EQ(cli.TRAVA(), Str("d'Ávila ' OR ''='")) << "an empty cache reads the column";
  EXPECT_EQ(cli.TRAVADIARIO(), "x");
  // Only partition 3's row was updated; partition 1's TRAVA stays T1.
  EXPECT_EQ(Read("SELECT TRAVA FROM CADCLI WHERE DB = 1"), "T1") << "other partition untouched";

  // An empty string is written as NULL.
  cli.SetTRAVADIARIO("");
  EXPECT_EQ(Read("SELECT COUNT(*) FROM CADCLI WHERE DB = 3 AND TRAVADIARIO IS NULL"), "1");
  EXPECT_EQ(cli.TRAVADIARIO(), "x") << "the setter leaves the cached value";
  TCadCli fresh(&con_, 3);
  // A new object reads the stored values, showing that the NULL written reads back as empty.
  EXPECT_EQ(fresh.TRAVADIARIO(), "");
  EXPECT_EQ(fresh.TRAVA(), Str("d'Ávila ' OR ''='"));
}

TEST_F(CadCliTest, SingleColumnsByPlainNameOnly) {
  Create(SuiteSchema(15344) + kDados);
  TCadCli cli(&con_, 3);
  // The column name is not case-sensitive on reading.
  EXPECT_EQ(cli.GetCampo("mexer"), "2023");
  cli.SetCampo("CLNT1", Str("Câmara d'Oeste"));
  EXPECT_EQ(cli.GetCampo("CLNT1"), Str("Câmara d'Oeste"));
  // SetCampo updates only the loaded partition's row.
  EXPECT_EQ(Read("SELECT CLNT1 FROM CADCLI WHERE DB = 1"), "Prefeitura Um");
  cli.SetCampo("CICLO_PPA", "2026");
  EXPECT_EQ(cli.GetCampo("CICLO_PPA"), "2026") << "a text value into a number column";
  // As with the locks, an empty value becomes NULL, here in an integer column.
  cli.SetCampo("CICLO_PPA", "");
  EXPECT_EQ(Read("SELECT COUNT(*) FROM CADCLI WHERE CICLO_PPA IS NULL"), "1");
  try {
    cli.GetCampo("NAOHA");
    FAIL() << "a missing column was read";
  } catch (const platform::rtl::Exception& e) {
    EXPECT_EQ(e.Message(), Str("Campo: NAOHA não encontrado na tabela cadcli.\r\nPor favor "
                               "atualizar o sistema ou entra em contato com o nosso suporte"));
  }
  for (const char* bad : {"MEXER = '1999', EST", "MEXER FROM RDB$DATABASE --", "\"MEXER\"", ""}) {
    EXPECT_THROW(cli.SetCampo(bad, "1999"), platform::rtl::Exception) << bad;
    EXPECT_THROW(cli.GetCampo(bad), platform::rtl::Exception) << bad;
  }
  EXPECT_EQ(Read("SELECT COUNT(*) FROM CADCLI WHERE MEXER = '1999'"), "0");
}

TEST_F(CadCliTest, ClosedConnectionIssuesNoStatement) {
  Create(SuiteSchema(15344) + kDados);
  // With partition -1 on a connection not yet open, every getter returns its empty default and
  // every setter does nothing; all of them leave the connection closed.
  TCadCli cli(&con_, -1);
  ASSERT_FALSE(con_.Connected());
  EXPECT_EQ(cli.NROSCRIPT(), -1);
  EXPECT_FALSE(cli.EstruturaDB());
  EXPECT_EQ(cli.DB(), -1);
  EXPECT_EQ(cli.FiltraDB("CC", "WHERE"), "");
  EXPECT_EQ(cli.Exercicio(), "");
  EXPECT_EQ(cli.Empresa(), "");
  EXPECT_FALSE(cli.Implantado());
  EXPECT_EQ(cli.LeiLDOInicial(), "");
  EXPECT_EQ(cli.GetCampo("MEXER"), "");
  EXPECT_EQ(cli.RETORNA_PARAMETRO("TES", "A"), "");
  EXPECT_EQ(cli.TRAVA(), "");
  cli.SetCampo("MEXER", "1999");
  cli.SetTRAVA("x");
  cli.setContextoDB(&con_);
  EXPECT_FALSE(con_.Connected()) << "any statement would have connected it";
}

TEST_F(CadCliTest, EmptyVersionAndNullRowsReadAsNothing) {
  // An empty VERSAO gives NROSCRIPT -1 and no filtering, so the one row, with DB 3 and all else
  // NULL, is loaded unfiltered.
  Create(SuiteSchema(-1) << "INSERT INTO CADCLI (DB) VALUES (3)");
  TCadCli cli(&con_, 3);
  EXPECT_EQ(cli.NROSCRIPT(), -1);
  EXPECT_EQ(cli.DB(), -1);
  EXPECT_EQ(cli.Exercicio(), "");
  EXPECT_EQ(cli.CICLO_PPA(), 0);
  EXPECT_FALSE(cli.SEMXML());
  EXPECT_FALSE(cli.GeraOrdemCreditoAutomatico());
  EXPECT_EQ(cli.Empresa(), "");
  EXPECT_EQ(cli.EmpresaTipo(), "");
  // A NULL ORCAMENTO counts as implanted.
  EXPECT_TRUE(cli.Implantado());
  EXPECT_EQ(cli.LeiPPAInicial(), "");
  EXPECT_EQ(cli.TRAVA(), "");
  Run({"INSERT INTO VERSAO VALUES (15344)"});
  // Unlike a version already read, an empty VERSAO is queried again on the next call, so the row
  // inserted now is seen.
  EXPECT_EQ(cli.DB(), 3) << "an empty VERSAO is asked again";
  EXPECT_EQ(cli.NROSCRIPT(), 15344);
}

TEST_F(CadCliTest, MissingObjects) {
  Create({"CREATE TABLE CADCLI (DB INTEGER)"});
  // Without VERSAO the constructor throws.
  EXPECT_THROW(TCadCli(&con_, 3), platform::db::EFDException) << "no VERSAO";

  TempDir other;
  path_ = other.file("SEMPROC.FDB");
  QStringList schema = SuiteSchema(15344) + kDados;
  // The second database has no SET_CONTEXTO and no CONFIG_KOVA: construction still succeeds, and
  // only the parameter lookup throws.
  schema.removeAll(kSetContexto);
  schema << "DROP TABLE CONFIG_KOVA";
  test_support::CreateDatabase(path_, schema);
  data::TFDConnection con;
  con.Params().Add("DriverID=FB");
  con.Params().Add("Database=" + path_);
  con.Params().Add("User_Name=DBUKOVA8");
  TCadCli cli(&con, 3);
  EXPECT_EQ(cli.Exercicio(), "2023") << "no SET_CONTEXTO: the failure is swallowed";
  EXPECT_THROW(cli.RETORNA_PARAMETRO("TES", "A"), platform::db::EFDException);
}

// The registration table belongs to another user, who lets DBUKOVA8 read and write its rows
// but not alter it; TABEMPRESA belongs to DBUKOVA8. The first repair that fails ends the
// repair: a later missing column is not added even where it could be.
TEST_F(CadCliTest, AFailedRepairStatementEndsTheRepair) {
  const struct {
    const char* cadcli;
    bool tipo_added;
  } cases[] = {
      {kCadCliCompleta, true},
      {"CREATE TABLE CADCLI (DB INTEGER, EST VARCHAR(2), CGC VARCHAR(18), CLNT1 VARCHAR(80), "
       "CONTROLE_RESERVA VARCHAR(1), CID VARCHAR(30), SEMXML VARCHAR(1), CICLO_PPA INTEGER, "
       "PCASP VARCHAR(1), CIDADE_IBGE VARCHAR(7), CARREGA_XML VARCHAR(1), EMPRESA INTEGER, "
       "ENDERE VARCHAR(60), ORDCRE VARCHAR(1))",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tipo_added ? "registration table complete" : "registration table lacks MEXER");
    TempDir scratch;
    path_ = scratch.file("KOVA.FDB");
    QStringList schema = SuiteSchema(15344, c.cadcli);
    // TABEMPRESA is left out of the owner's schema and created just after through Run, separately
    // from the objects owned by DONO.
    schema.removeAll("CREATE TABLE TABEMPRESA (EMPRESA INTEGER, TIPO INTEGER)");
    schema << "GRANT ALL ON VERSAO TO USER DBUKOVA8"
           << "GRANT ALL ON CADCLI TO USER DBUKOVA8"
           << "GRANT EXECUTE ON PROCEDURE SET_CONTEXTO TO USER DBUKOVA8"
           << "GRANT CREATE TABLE TO USER DBUKOVA8"
           << "INSERT INTO CADCLI (DB, EST) VALUES (3, 'RJ')";
    // The grants let DBUKOVA8 use VERSAO, CADCLI and SET_CONTEXTO and create tables, but not alter
    // CADCLI, so any ALTER on it fails.
    test_support::CreateDatabase(path_, schema, "DONO");
    Run({"CREATE TABLE TABEMPRESA (EMPRESA INTEGER)"});
    data::TFDConnection con;
    con.Params().Add("DriverID=FB");
    con.Params().Add("Database=" + path_);
    con.Params().Add("User_Name=DBUKOVA8");
    if (c.tipo_added) {
      TCadCli cli(&con, 3);
      EXPECT_EQ(cli.Estado(), "RJ");
    } else {
      // The load then misses the column the repair could not add.
      EXPECT_THROW(TCadCli(&con, 3), platform::db::EFDException);
    }
    con.Close();
    // The catalogue is read on a new connection opened after the first is closed.
    data::TFDConnection reader;
    reader.Params().Add("Database=" + path_);
    reader.Params().Add("User_Name=DBUKOVA8");
    platform::db::TFDQuery q;
    q.SetConnection(&reader);
    q.SetSQL(
        "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TABEMPRESA' "
        "AND RDB$FIELD_NAME = 'TIPO'");
    q.Open();
    EXPECT_EQ(q.Fields()[0]->AsInteger(), c.tipo_added ? 1 : 0);
  }
}
