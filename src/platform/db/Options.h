// The connection's fetch and transaction options: how cursors end and how the transactions
// that statements start for themselves behave.
#pragma once

namespace platform::db {

/// Rows are always fetched on demand, one at a time, as the cursor moves, and large objects
/// are read when a field asks for them, so a query's memory does not grow with its result.
struct TFDFetchOptions {
  /// A cursor closes itself, and its transaction ends, once its last row has been fetched.
  bool AutoClose = true;
};

enum class TFDTxIsolation { xiReadCommitted, xiSnapshot, xiSerializable };
/// What happens to a transaction still open when the connection closes.
enum class TFDTxAction { xdCommit, xdRollback };

/// Every statement runs in a transaction of its own, started for it and committed as soon as
/// it is done (a cursor's when it closes), whatever other statements are doing.
struct TFDTxOptions {
  TFDTxIsolation Isolation = TFDTxIsolation::xiReadCommitted;
  TFDTxAction DisconnectAction = TFDTxAction::xdCommit;
};

}  // namespace platform::db
