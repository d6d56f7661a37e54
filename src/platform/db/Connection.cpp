/*
 * Attaches TFDConnection to a Firebird database described by its parameter list, closes it again,
 * and serves the primary and unique key columns of tables. Attach checks the driver, database,
 * character set and dialect before building the attachment's parameter block. It stores the
 * dialect and code page that Command later copies. Close ends each registered query, detaches, and
 * drops the key cache that TableKeys fills one table at a time with a query on the system tables.
 */
#include "platform/db/Connection.h"

#include <exception>

#include "platform/db/Command.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/FirebirdClient.h"
#include "platform/db/Query.h"
#include "platform/os/Files.h"

namespace platform::db {
namespace {

struct Charset {
  unsigned id;
  bool utf8;
};

// Names are trimmed and upper-cased first, so " utf8 " is accepted. An empty name means WIN1252
// with id 53, UTF8 maps to 4 and NONE to 0.
Charset CharsetOf(const QString& name) {
  const QString n = name.trimmed().toUpper();
  if (n.isEmpty() || n == u"WIN1252") return {53, false};
  if (n == u"UTF8") return {4, true};
  if (n == u"NONE") return {0, false};
  throw EFDException(QStringLiteral("Character set %1 is not supported").arg(name));
}

// Only dialects 1 and 3 are accepted; an empty value means 3.
unsigned DialectOf(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == u"3") return 3;
  if (t == u"1") return 1;
  throw EFDException(QStringLiteral("SQL dialect %1 is not supported").arg(text));
}

// A local path names a file of this machine; it is found ignoring letter case, like every
// other file. "host:path" is left for the server to read.
QByteArray DatabaseName(const QString& database) {
  if (database.startsWith(u'/')) return platform::os::NativePath(database);
  return database.toUtf8();
}

}  // namespace

TFDConnection::TFDConnection(platform::rtl::TComponent* owner) : TComponent(owner) {}

TFDConnection::~TFDConnection() {
  try {
    Close();
  } catch (const std::exception&) {
    // Nothing can be reported from a destructor; the attachment is gone either way.
  }
  // Queries still registered lose their connection pointer, so none keeps pointing at the
  // destroyed object.
  for (TFDQuery* q : queries_) q->connection_ = nullptr;
}

void TFDConnection::SetConnected(bool value) {
  if (value)
    Open();
  else
    Close();
}

void TFDConnection::Open() {
  if (Connected()) return;
  // The handlers run only on Open; Create attaches without them.
  if (BeforeConnect) BeforeConnect(this);
  Attach();
  if (AfterConnect) AfterConnect(this);
}

void TFDConnection::Create() {
  if (Connected()) throw EFDException(QStringLiteral("The connection is already open"));
  Attach(true);
}

void TFDConnection::Attach(bool create) {
  const QString driver = params_.Values(QStringLiteral("DriverID"));
  // An empty DriverID counts as FB, which is compared ignoring case.
  if (!driver.isEmpty() && driver.compare(u"FB", Qt::CaseInsensitive) != 0)
    throw EFDException(QStringLiteral("Driver %1 is not supported: only FB").arg(driver));
  const QString database = params_.Values(QStringLiteral("Database"));
  if (database.trimmed().isEmpty())
    throw EFDException(QStringLiteral("The connection's Database parameter is empty"));
  const Charset charset = CharsetOf(params_.Values(QStringLiteral("CharacterSet")));
  const unsigned dialect = DialectOf(params_.Values(QStringLiteral("SQLDialect")));
  const QByteArray user = params_.Values(QStringLiteral("User_Name")).toUtf8();
  const QByteArray password = params_.Values(QStringLiteral("Password")).toUtf8();
  const QByteArray charset_name = charset.utf8      ? QByteArrayLiteral("UTF8")
                                  : charset.id == 0 ? QByteArrayLiteral("NONE")
                                                    : QByteArrayLiteral("WIN1252");
  const QByteArray name = DatabaseName(database);

  attachment_ = TranslateEngineErrors([&] {
    FbStatus st;
    Firebird::IMaster* master = FirebirdMaster();
    FbRef<Firebird::IXpbBuilder> dpb;
    dpb.Reset(
        master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // An empty user or password is left out of the block rather than sent empty.
    if (!user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, user.constData());
    if (!password.isEmpty()) dpb->insertString(&st, isc_dpb_password, password.constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, charset_name.constData());
    dpb->insertInt(&st, isc_dpb_sql_dialect, int(dialect));
    FbRef<Firebird::IProvider> provider(master->getDispatcher());
    if (create) {
      // Only a new database gets a default character set and page size.
      dpb->insertString(&st, isc_dpb_set_db_charset, charset_name.constData());
      dpb->insertInt(&st, isc_dpb_page_size, 8192);
      return provider->createDatabase(&st, name.constData(), dpb->getBufferLength(&st),
                                      dpb->getBuffer(&st));
    }
    return provider->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st),
                                    dpb->getBuffer(&st));
  });
  // These are set only after the engine attached, so a failed attach leaves the old values.
  // Command copies these three when it is constructed.
  dialect_ = dialect;
  utf8_ = charset.utf8;
  charset_id_ = charset.id;
}

void TFDConnection::Close() {
  if (!Connected()) return;
  // DisconnectAction decides, once for every query, whether its open work is committed or rolled
  // back.
  const bool commit = tx_options_.DisconnectAction == TFDTxAction::xdCommit;
  std::exception_ptr error;
  // A copy is walked, so the loop stays valid if a query leaves queries_ while closing.
  const std::vector<TFDQuery*> queries = queries_;
  for (TFDQuery* q : queries) {
    try {
      q->CloseFor(commit);
    } catch (const std::exception&) {
      // Only the first failure is kept. The remaining queries still close, and the attachment is
      // still released before the failure is rethrown.
      if (!error) error = std::current_exception();
    }
  }
  try {
    FbStatus st;
    attachment_->detach(&st);
  } catch (const Firebird::FbException&) {
    // A lost attachment cannot be detached; letting go of it is all that is left.
    attachment_->release();
  }
  attachment_ = nullptr;
  // Cached keys belong to this attachment, so the next Open reads them afresh.
  table_keys_.clear();
  if (error) std::rethrow_exception(error);
}

void TFDConnection::Detached(TFDQuery* query) {
  std::erase(queries_, query);
}

const TFDConnection::KeyColumns& TFDConnection::TableKeys(const QString& table) {
  // Keys are cached per table name until Close. The name is matched exactly, as stored, against
  // the system table.
  auto found = table_keys_.find(table);
  if (found != table_keys_.end()) return *found;
  KeyColumns keys;
  Command c(*this,
            QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE), "
                           "(SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS X "
                           "WHERE X.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) "
                           "FROM RDB$RELATION_CONSTRAINTS RC "
                           "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                           "WHERE RC.RDB$RELATION_NAME = ? "
                           "AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE')"));
  // Each row is one index column of a primary key or unique constraint, together with its index's
  // column count.
  for (bool row = c.Open({table}, true); row; row = c.Fetch()) {
    const QString column = c.Text(0);
    if (c.Text(1) == u"PRIMARY KEY") keys.primary_key.insert(column);
    // Only columns whose constraint covers a single column go into unique, and that includes the
    // column of a one-column primary key. A two-column unique constraint adds neither of its
    // columns.
    if (c.Integer(2) == 1) keys.unique.insert(column);
  }
  // The auto-closed cursor has already committed after its last row, so Finish mainly frees the
  // statement.
  c.Finish(true);
  return *table_keys_.insert(table, keys);
}

}  // namespace platform::db
