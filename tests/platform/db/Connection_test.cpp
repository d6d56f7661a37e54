/*
 * Tests the connection component against real database files. Cases cover the order and timing of
 * the connect events, how attach failures are reported, and what happens when AfterConnect throws.
 * They also check that closing ends open transactions by the disconnect action and, when a server
 * is configured, that a remote login is checked. Small helpers fill the connection parameters,
 * count rows through a fresh connection and find a loopback port with no listener.
 */
#include "platform/db/Connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "FirebirdFixture.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/Query.h"
#include "support/TempDir.h"

using namespace platform::db;
using test_support::TempDir;

namespace {

// Clears the list first so one connection can be pointed at another database or password between
// opens; an empty password still adds a Password= entry.
void UseDatabase(TFDConnection& con, const QString& database, const QString& password = {}) {
  con.Params().Clear();
  con.Params().Add("DriverID=FB");
  con.Params().Add("Database=" + database);
  con.Params().Add("User_Name=DBUKOVA8");
  con.Params().Add("Password=" + password);
}

// Opens a separate connection, so the count reflects what the connection under test left in the
// database file.
int CountRows(const QString& path, const QString& table) {
  TFDConnection con;
  UseDatabase(con, path);
  TFDQuery q;
  q.SetConnection(&con);
  q.SetSQL("SELECT COUNT(*) AS N FROM " + table);
  q.Open();
  return q.FieldByName("N")->AsInteger();
}

// A port of this machine where nothing listens.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

TEST(Connection, OpeningAQueryConnectsThroughBothEventsInOrder) {
  TempDir tmp;
  const QString path = tmp.file("EVENTOS.FDB");
  test_support::CreateDatabase(path, {"CREATE TABLE T (I INTEGER)"});
  TFDConnection con;
  // Database is left empty, so the open can only succeed by using the path set later in
  // BeforeConnect.
  UseDatabase(con, QString());
  QStringList events;
  con.BeforeConnect = [&](platform::rtl::TComponent* sender) {
    EXPECT_EQ(sender, &con);
    // The bool is formatted as 0 or 1, so the recorded list shows it was false before the attach
    // and true after.
    events << QStringLiteral("before connected=%1").arg(con.Connected());
    con.Params().SetValue("DataBase", path);  // read only after this event
  };
  con.AfterConnect = [&](platform::rtl::TComponent*) {
    events << QStringLiteral("after connected=%1").arg(con.Connected());
  };
  TFDQuery q;
  q.SetConnection(&con);
  q.SetSQL("SELECT I FROM T");
  // Opening the query opens the connection implicitly, and that is what fires both events.
  q.Open();
  EXPECT_TRUE(con.Connected());
  EXPECT_EQ(events, QStringList({"before connected=0", "after connected=1"}));
  q.Close();
  con.SetConnected(true);  // already open: no event
  EXPECT_EQ(events.size(), 2);
  con.SetConnected(false);
  EXPECT_FALSE(con.Connected());
}

TEST(Connection, AttachFailuresLeaveItClosedWithTheEngineCode) {
  TempDir tmp;
  const struct {
    QString database;
    int code;
    const char* text;
  } cases[] = {
      {tmp.file("NAO_EXISTE.FDB"), 335544344,
       "I/O error during \"open\" operation for file \"%1\"\n-Error while trying to open file\n"
       "-No such file or directory"},
      {QStringLiteral("127.0.0.1/%1:/x/TABEXE.FDB").arg(ClosedPort()), 335544721,
       "Unable to complete network request to host \"127.0.0.1\"."},
  };
  // Two attach failures, a missing local file and a remote host on a port with no listener, must
  // each raise EFDException with the engine's code and a message starting with the expected text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database.toStdString());
    TFDConnection con;
    UseDatabase(con, c.database);
    bool after = false;
    con.AfterConnect = [&](platform::rtl::TComponent*) { after = true; };
    try {
      con.Open();
      FAIL() << "connected";
    } catch (const EFDException& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      // The %1 in the expected text is replaced by the database string, since the engine message
      // quotes it.
      const QString expected = QString::fromUtf8(c.text).replace("%1", c.database);
      EXPECT_TRUE(e.Message().startsWith(expected)) << e.Message().toStdString();
    }
    // A failed attach must neither mark the connection open nor fire AfterConnect.
    EXPECT_FALSE(con.Connected());
    EXPECT_FALSE(after);
  }
}

TEST(Connection, AfterConnectFailureLeavesItOpen) {
  TempDir tmp;
  const QString path = tmp.file("A.FDB");
  test_support::CreateDatabase(path);
  TFDConnection con;
  UseDatabase(con, path);
  // The handler throws after the attach succeeded; the exception must reach Open's caller while
  // the attachment stays open.
  con.AfterConnect = [](platform::rtl::TComponent*) { throw EFDException("verificação"); };
  EXPECT_THROW(con.Open(), EFDException);
  EXPECT_TRUE(con.Connected());
}

TEST(Connection, ClosingEndsOpenTransactionsByTheDisconnectAction) {
  const struct {
    TFDTxAction action;
    int rows_kept;
  } cases[] = {{TFDTxAction::xdCommit, 1}, {TFDTxAction::xdRollback, 0}};
  // Commit keeps the LOG row written while the first procedure row is fetched and rollback drops
  // it, so the count of 1 or 0 shows which action ran.
  for (const auto& c : cases) {
    TempDir tmp;
    const QString path = tmp.file("TX.FDB");
    // Fetching the procedure's first row writes a row in the cursor's transaction.
    test_support::CreateDatabase(
        path, {"CREATE TABLE LOG (N INTEGER)",
               "CREATE PROCEDURE GRAVA RETURNS (N INTEGER) AS BEGIN "
               "INSERT INTO LOG VALUES (1); N = 1; SUSPEND; N = 2; SUSPEND; END"});
    TFDConnection con;
    UseDatabase(con, path);
    con.TxOptions().DisconnectAction = c.action;
    TFDQuery q;
    q.SetConnection(&con);
    q.SetSQL("SELECT N FROM GRAVA");
    // Open fetches the first row, which runs the procedure's INSERT inside the cursor's still-open
    // transaction.
    q.Open();
    ASSERT_FALSE(q.Eof());
    // Closing the connection must end that transaction by the configured action and also
    // deactivate the query.
    con.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(CountRows(path, "LOG"), c.rows_kept);
  }
}

TEST(Connection, ServerModeChecksTheLogin) {
  // Skipped unless the environment names a server, since only this case needs one.
  const char* server = std::getenv("KOVA_TEST_FB_SERVER");
  if (!server || !*server)
    GTEST_SKIP() << "KOVA_TEST_FB_SERVER is not set: start the test server with scripts/test.sh";
  TempDir tmp;
  const QString path = tmp.file("SERVIDOR.FDB");
  test_support::CreateDatabase(path, {"CREATE TABLE T (I INTEGER)", "INSERT INTO T VALUES (7)"});
  // Prefixing the server and a colon makes the database name remote, so the attachment goes over
  // the network rather than embedded.
  const QString remote = QString::fromLocal8Bit(server) + u':' + path;

  TFDConnection con;
  UseDatabase(con, remote, "mirt");
  TFDQuery q;
  q.SetConnection(&con);
  q.SetSQL(
      "SELECT I, MON$REMOTE_PROTOCOL AS PROTOCOLO FROM T, MON$ATTACHMENTS "
      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  q.Open();
  EXPECT_EQ(q.FieldByName("I")->AsInteger(), 7);
  EXPECT_EQ(q.FieldByName("PROTOCOLO")->AsString(), "TCPv4");  // over the network
  con.Close();

  // The same connection is reused with a different password; UseDatabase clears the earlier
  // parameters first.
  UseDatabase(con, remote, "errada");
  try {
    con.Open();
    FAIL() << "connected with a wrong password";
  } catch (const EFDException& e) {
    EXPECT_EQ(e.ErrorCode(), 335544472);  // login refused
  }
  EXPECT_FALSE(con.Connected());
}
