/*
 * Tests Tdm, the data module that holds the catalogue connection and its queries. The
 * DataModuleTest fixture builds a scratch installation and clears the credential variables before
 * each test; each test then creates its own Tdm. Creating a Tdm fills the connection's nine
 * parameters and does not connect. Connecting runs the CONFIG check that sets conexaoTabEXE_OK and
 * renames the Database entry. The later tests cover a missing database, a check that throws, and a
 * server named in the settings, which routes the path through the folder code.
 */
#include "data/BaseDados.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "FirebirdFixture.h"
#include "data/UpdateDatabaseCredentials.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/os/Process.h"
#include "platform/rtl/FormatSettings.h"
#include "support/TempDir.h"

using namespace data;
using platform::db::EFDException;
using test_support::TempDir;

namespace {

// Order matters: Names keeps list order, so every comparison against this list also checks the
// order in which the module builds the parameters.
const QStringList kNineNames = {"DriverID",      "DriverName", "Database",
                                "User_Name",     "Password",   "CharacterSet",
                                "ServerCharSet", "SQLDialect", "UseUnicode"};

QStringList Names(const platform::db::TFDConnectionDefParams& p) {
  QStringList names;
  for (int i = 0; i < p.Count(); ++i) names << p.Names(i);
  return names;
}

// An installation in a scratch folder: the program in <tmp>/exe, KOVA.INI beside it naming the
// database folder, so that folder code "TB" gives <tmp>/KOVA_8/KALDEN/.
class DataModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(tmp_.file("exe"));
    platform::os::ActAsProgramAt(tmp_.file("exe/Ventrelo"));
    QDir().mkpath(tmp_.file("KOVA_8/KALDEN"));
    db_ = tmp_.file("KOVA_8/KALDEN/TABEXE.FDB");
    WriteSettings("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("KOVA_8/") + "\n");
    // Unset so each test starts from the built-in credentials; only the credentials test sets
    // them, and it unsets them again at its end.
    unsetenv("KOVA_TABEXE_USER");
    unsetenv("KOVA_TABEXE_PASSWORD");
  }
  // Clears the faked program location so later tests do not resolve settings from this scratch
  // folder, which TempDir owns.
  void TearDown() override { platform::os::ActAsProgramAt({}); }
  void WriteSettings(const QString& text) { tmp_.write("exe/KOVA.INI", text.toUtf8()); }

  TempDir tmp_;
  QString db_;
};

}  // namespace

TEST_F(DataModuleTest, CreationPreparesNineParametersAndDoesNotConnect) {
  // Set to another value first, so the check below shows that constructing Tdm itself sets the
  // short date format to dd/mm/yyyy.
  platform::rtl::FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  Tdm m;
  EXPECT_EQ(m.Name(), "dm");
  EXPECT_EQ(platform::rtl::FormatSettings().ShortDateFormat, "dd/mm/yyyy");
  EXPECT_FALSE(m.conTabEXE->Connected());
  EXPECT_FALSE(m.conexaoTabEXE_OK);
  EXPECT_EQ(m.CadCli, nullptr);
  // Text joins the entries with CRLF; Database stays empty here and is only filled in when the
  // connection opens, as the CONFIG test shows.
  EXPECT_EQ(m.conTabEXE->Params().Text(),
            "DriverID=FB\r\nDriverName=Firebird\r\nDatabase=\r\nUser_Name=DBUKOVA8\r\n"
            "Password=mirt\r\nCharacterSet=WIN1252\r\nServerCharSet=WIN1252\r\nSQLDialect=3\r\n"
            "UseUnicode=False\r\n");
  for (const char* name : {"conTabEXE", "sqlVScriptTabExe", "sqlTabEXE", "sqlTabEXEblob"})
    EXPECT_NE(m.FindComponent(name), nullptr) << name;
  EXPECT_EQ(m.FindComponent("Conexao"), nullptr);

  // Rebuilding leaves the same nine whatever the list held.
  m.conTabEXE->Params().Add("Extra=1");
  m.conTabEXE->Params().SetValue("Password", "outra");
  // DataModuleCreate rebuilds the list from scratch: the added Extra entry is gone and the
  // overwritten Password is back to its default.
  m.DataModuleCreate(&m);
  EXPECT_EQ(Names(m.conTabEXE->Params()), kNineNames);
  EXPECT_EQ(m.conTabEXE->Params().Values("Password"), "mirt");
}

TEST_F(DataModuleTest, CredentialsComeFromTheSettingsWhenNotBlank) {
  const struct {
    const char* user;  // nullptr: unset
    const char* password;
    const char* want_user;
    const char* want_password;
  } cases[] = {{nullptr, nullptr, "DBUKOVA8", "mirt"},
               {"OUTRO", "segredo", "OUTRO", "segredo"},
               {"  ", "", "DBUKOVA8", "mirt"},
               {" USR ", " p w ", "USR", "p w"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_user);
    if (c.user)
      setenv("KOVA_TABEXE_USER", c.user, 1);
    else
      unsetenv("KOVA_TABEXE_USER");
    if (c.password)
      setenv("KOVA_TABEXE_PASSWORD", c.password, 1);
    else
      unsetenv("KOVA_TABEXE_PASSWORD");
    EXPECT_EQ(TabExeUserName(), c.want_user);
    EXPECT_EQ(TabExePassword(), c.want_password);
    // A new Tdm for each case, since the environment is read when the module builds its
    // parameters.
    Tdm m;
    EXPECT_EQ(m.conTabEXE->Params().Values("User_Name"), c.want_user);
    EXPECT_EQ(m.conTabEXE->Params().Values("Password"), c.want_password);
  }
  unsetenv("KOVA_TABEXE_USER");
  unsetenv("KOVA_TABEXE_PASSWORD");
}

TEST_F(DataModuleTest, TheConfigTableDecidesTheCatalogueRoute) {
  const QString config = "CREATE TABLE CONFIG (NOMEPARAM VARCHAR(60), VALOR VARCHAR(60))";
  const QString row = "INSERT INTO CONFIG VALUES ('ATUALIZA_PELO_COMPARTILHAMENTO', %1)";
  const struct {
    const char* name;
    QStringList statements;
    bool ok;
  } cases[] = {
      {"no CONFIG table", {}, true},
      {"CONFIG empty", {config}, true},
      {"asks for the share", {config, row.arg("'S'")}, false},
      {"answers N", {config, row.arg("'N'")}, true},
      {"lower-case s", {config, row.arg("'s'")}, true},
      {"null value", {config, row.arg("NULL")}, true},
      {"other parameters only",
       {config, "INSERT INTO CONFIG VALUES ('OUTRO', 'S')",
        "INSERT INTO CONFIG VALUES (NULL, 'S')"},
       true},
      {"CHAR columns",
       {"CREATE TABLE CONFIG (NOMEPARAM CHAR(40), VALOR CHAR(1))", row.arg("'S'")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first so each case starts from a fresh database file holding only its own
    // statements.
    QFile::remove(db_);
    test_support::CreateDatabase(db_, c.statements);
    Tdm m;
    m.conTabEXE->SetConnected(true);
    EXPECT_TRUE(m.conTabEXE->Connected());
    EXPECT_EQ(m.conexaoTabEXE_OK, c.ok);
    EXPECT_FALSE(m.sqlVScriptTabExe->Active());
    EXPECT_EQ(Names(m.conTabEXE->Params()),
              QStringList(kNineNames).replaceInStrings("Database", "DataBase"));
    EXPECT_EQ(m.conTabEXE->Params().Values("Database"), db_);
  }
}

TEST_F(DataModuleTest, AMissingDatabaseLeavesTheFlagFalse) {
  Tdm m;
  // Connecting to a file that does not exist throws EFDException naming the path; the flag stays
  // false and the list still has nine entries.
  try {
    m.conTabEXE->SetConnected(true);
    FAIL() << "connected";
  } catch (const EFDException& e) {
    EXPECT_EQ(e.ErrorCode(), 335544344);
    EXPECT_TRUE(e.Message().contains(db_)) << e.Message().toStdString();
  }
  EXPECT_FALSE(m.conTabEXE->Connected());
  EXPECT_FALSE(m.conexaoTabEXE_OK);
  EXPECT_EQ(m.conTabEXE->Params().Count(), 9);
}

TEST_F(DataModuleTest, AFailingCheckLeavesTheFlagTrueAndTheNextQueryConnectsAgain) {
  // VALOR compared with 'S' cannot be read as a number: the second check fails.
  test_support::CreateDatabase(
      db_, {"CREATE TABLE CONFIG (NOMEPARAM VARCHAR(60), VALOR INTEGER)",
            "INSERT INTO CONFIG VALUES ('ATUALIZA_PELO_COMPARTILHAMENTO', 1)",
            "CREATE TABLE ATUALIZACAO (CODIGO VARCHAR(10), ARQUIVO VARCHAR(60), "
            "DESCRICAO VARCHAR(60), NOMEARQSALVO VARCHAR(60), EXTARQSALVO VARCHAR(10), "
            "VERSAO INTEGER, ARQUIVOSALVO BLOB)",
            "INSERT INTO ATUALIZACAO VALUES ('1', 'MODULO.EXE', 'Módulo', 'MODULO', '.zip', "
            "NULL, NULL)"});
  Tdm m;
  // What start-up does: connect, and on failure set the connection disconnected.
  try {
    m.conTabEXE->SetConnected(true);
    FAIL() << "the check passed";
  } catch (const EFDException& e) {
    EXPECT_NE(e.ErrorCode(), 0);
    EXPECT_TRUE(m.conTabEXE->Connected());
    m.conTabEXE->SetConnected(false);
  }
  EXPECT_FALSE(m.conTabEXE->Connected());
  // The flag is true although the connect threw, so a failure in the check does not clear it.
  EXPECT_TRUE(m.conexaoTabEXE_OK);

  // The catalogue's first query connects anew; the checks fail again inside it.
  m.sqlTabEXE->SetSQL(
      "SELECT CODIGO, ARQUIVO, DESCRICAO, NOMEARQSALVO, EXTARQSALVO, COALESCE(VERSAO, '0') AS "
      "VERSAO FROM ATUALIZACAO WHERE (TRIM(LOWER(COALESCE(ARQUIVO, ''))) NOT LIKE 'beta%') "
      "ORDER BY ARQUIVO");
  // Open reconnects the closed connection and the checks throw again, but this time the connection
  // is left open, so the second Open below runs no check.
  EXPECT_THROW(m.sqlTabEXE->Open(), EFDException);
  EXPECT_TRUE(m.conTabEXE->Connected());
  m.sqlTabEXE->Open();  // connected now: no check runs
  EXPECT_EQ(m.sqlTabEXE->FieldByName("DESCRICAO")->AsString(), "Módulo");
  // COALESCE(VERSAO, '0') turns the NULL version into the text "0".
  EXPECT_EQ(m.sqlTabEXE->FieldByName("VERSAO")->AsString(), "0");
}

TEST_F(DataModuleTest, ServerModeGoesThroughTheFolderCode) {
  const char* server = std::getenv("KOVA_TEST_FB_SERVER");
  if (!server || !*server)
    GTEST_SKIP() << "KOVA_TEST_FB_SERVER is not set: start the test server with scripts/test.sh";
  test_support::CreateDatabase(
      db_, {"CREATE TABLE ATUALIZACAO (CODIGO VARCHAR(10), ARQUIVOSALVO BLOB)"});
  // 200000 bytes of a known pattern, large enough to test reading a big blob over the network.
  test_support::StoreBlob(db_, "INSERT INTO ATUALIZACAO VALUES ('7', ?)", 200000);
  WriteSettings("[KOVA]\nServidor=" + QString::fromLocal8Bit(server) +
                "\nSO_Servidor=LINUX\nCaminho_Base_Dados=" + tmp_.file("KOVA_8/") + "\n");
  Tdm m;
  m.conTabEXE->SetConnected(true);
  // In server mode the Database entry becomes "<server>:<path>", where the path comes from
  // Caminho_Base_Dados plus the folder code.
  EXPECT_EQ(m.conTabEXE->Params().Values("Database"), QString::fromLocal8Bit(server) + u':' + db_);
  EXPECT_TRUE(m.conexaoTabEXE_OK);

  m.sqlTabEXE->SetSQL(
      "SELECT MON$REMOTE_PROTOCOL AS P FROM MON$ATTACHMENTS "
      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  m.sqlTabEXE->Open();
  // A remote protocol of TCPv4 proves the attachment went over TCP rather than opening the file
  // locally.
  EXPECT_EQ(m.sqlTabEXE->FieldByName("P")->AsString(), "TCPv4");
  m.sqlTabEXEblob->SetSQL("SELECT CODIGO, ARQUIVOSALVO FROM ATUALIZACAO WHERE CODIGO = :CODIGO");
  m.sqlTabEXEblob->ParamByName("CODIGO").SetAsString("7");
  m.sqlTabEXEblob->Open();
  ASSERT_GT(m.sqlTabEXEblob->RecordCount(), 0);
  m.sqlTabEXEblob->FieldByName("ARQUIVOSALVO")->SaveToFile(tmp_.file("exe/MODULO.zip"));
  const QByteArray saved = tmp_.read("exe/MODULO.zip");
  ASSERT_EQ(saved.size(), 200000);
  // Checks one byte far into the blob against the pattern, which catches a transfer cut short or
  // shifted.
  EXPECT_EQ(saved[123456], test_support::PatternByte(123456));
}
