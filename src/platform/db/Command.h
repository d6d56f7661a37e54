// One statement on a connection, in a transaction of its own: prepared from SQL text with
// "?" markers, run with input values, its cursor walked row by row into a fixed row buffer,
// and its large objects streamed. Used by TFDQuery; not meant for other callers.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

#include "platform/db/FirebirdClient.h"
#include "platform/os/Files.h"

namespace platform::db {

class TFDConnection;

/// What the engine tells of one result column.
struct ColumnInfo {
  QString name;       // alias
  QString field;      // source column; empty for an expression
  QString relation;   // source table; empty for an expression
  unsigned type = 0;  // SQL_* without the null bit
  int sub_type = 0;
  unsigned length = 0;  // bytes
  int scale = 0;
  unsigned charset = 0;
  bool nullable = true;
  unsigned offset = 0;
  unsigned null_offset = 0;
};

/// The statement's transaction starts when the command is made and ends at Finish (or, for
/// a cursor with auto-close, once its last row is fetched). Destroying an unfinished command
/// rolls its transaction back. Engine failures raise EFDException.
class Command {
 public:
  Command(TFDConnection& connection, const QString& sql);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  /// The statement returns rows through a cursor.
  bool HasCursor() const { return has_cursor_; }

  /// Opens the cursor with one value per "?" and fetches the first row; false when none.
  bool Open(const std::vector<QVariant>& inputs, bool auto_close);
  /// Fetches the next row; false at the end, where the last row stays current.
  bool Fetch();
  /// Runs a statement without a cursor with one value per "?", then commits.
  void Execute(const std::vector<QVariant>& inputs);
  /// Closes the cursor and ends the transaction (commit or roll back), then frees the
  /// statement. The current row stays readable; large objects are then read in a
  /// transaction of their own.
  void Finish(bool commit);

  // The current row's values; col is the index in Columns().
  bool IsNull(int col) const;
  QByteArray RawText(int col) const;  // CHAR and VARCHAR bytes as stored
  QString Text(int col) const;        // decoded from the connection's code page
  int64_t Integer(int col) const;     // unscaled integer value
  double Double(int col) const;
  bool Boolean(int col) const;
  QDateTime DateTime(int col) const;
  QByteArray ReadBlob(int col) const;
  /// Writes the blob to a file whole or not at all; `progress` is told the bytes written after
  /// each segment and the blob's length (-1 when the engine does not tell it).
  void SaveBlob(int col, const QString& file_name,
                const platform::os::TransferProgress& progress = {}) const;
  QString DecodeText(const QByteArray& bytes) const;

 private:
  std::vector<unsigned char> BindInputs(const std::vector<QVariant>& inputs);
  void EndTransaction(bool commit);
  void CloseCursor();
  /// Calls sink(data, size, total) for each segment read; total is the blob's length, or -1.
  template <typename Sink>
  void StreamBlob(int col, Sink&& sink) const;

  Firebird::IAttachment* attachment_;
  bool utf8_;
  unsigned charset_id_;
  FbRef<Firebird::ITransaction> transaction_;
  FbRef<Firebird::IStatement> statement_;
  FbRef<Firebird::IMessageMetadata> input_meta_;  // as rebuilt for the values given
  FbRef<Firebird::IMessageMetadata> output_meta_;
  FbRef<Firebird::IResultSet> cursor_;
  std::vector<ColumnInfo> columns_;
  std::vector<unsigned char> row_, next_;
  bool has_cursor_ = false;
  bool has_row_ = false;
  bool auto_close_ = true;
};

}  // namespace platform::db
