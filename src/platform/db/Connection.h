// The connection to a Firebird database: a parameter list, events around connecting, and
// the fetch and transaction options its queries follow. A local path opens the file with
// the embedded engine; "host:path" (or "host/port:path") goes to a Firebird server.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "platform/db/ConnectionDefParams.h"
#include "platform/db/Options.h"
#include "platform/rtl/Component.h"

namespace Firebird {
class IAttachment;
}

namespace platform::db {

class TFDQuery;

/// Parameters read when connecting (names ignore letter case): Database, User_Name,
/// Password, CharacterSet (WIN1252 when empty; UTF8 and NONE also accepted), SQLDialect
/// (3 when empty) and DriverID (must be "FB" when given). Others are kept but unused.
///
/// Connecting runs BeforeConnect, attaches, marks the connection open and runs
/// AfterConnect; a failure of the attachment raises EFDException and leaves it closed, a
/// failure of AfterConnect propagates with the connection open. Closing closes its active
/// queries, ending their transactions by TxOptions().DisconnectAction, then detaches.
/// Single-threaded (user-interface thread).
class TFDConnection : public platform::rtl::TComponent {
 public:
  using TNotifyEvent = std::function<void(platform::rtl::TComponent* sender)>;

  explicit TFDConnection(platform::rtl::TComponent* owner = nullptr);
  ~TFDConnection() override;

  TFDConnectionDefParams& Params() { return params_; }
  const TFDConnectionDefParams& Params() const { return params_; }
  TFDFetchOptions& FetchOptions() { return fetch_options_; }
  TFDTxOptions& TxOptions() { return tx_options_; }

  bool Connected() const { return attachment_ != nullptr; }
  void SetConnected(bool value);
  void Open();
  void Close();
  /// Creates the database that the parameters name (its default character set that of the
  /// connection, WIN1252 unless told otherwise) and leaves the connection open on it, without
  /// the connect events. Raises EFDException when it exists already or cannot be made.
  void Create();

  TNotifyEvent BeforeConnect;
  TNotifyEvent AfterConnect;

 private:
  friend class TFDQuery;
  friend class Command;
  struct KeyColumns {
    QSet<QString> primary_key;
    QSet<QString> unique;
  };

  void Attach(bool create = false);
  void Attached(TFDQuery* query) { queries_.push_back(query); }
  void Detached(TFDQuery* query);
  /// The primary-key and unique columns of a table, read once per connection.
  const KeyColumns& TableKeys(const QString& table);

  TFDConnectionDefParams params_;
  TFDFetchOptions fetch_options_;
  TFDTxOptions tx_options_;
  Firebird::IAttachment* attachment_ = nullptr;
  unsigned dialect_ = 3;
  bool utf8_ = false;         // the attachment's text is UTF-8; otherwise Windows-1252 bytes
  unsigned charset_id_ = 53;  // the attachment's character set (WIN1252)
  std::vector<TFDQuery*> queries_;
  QHash<QString, KeyColumns> table_keys_;
};

}  // namespace platform::db
