// A query on a connection: SQL text with ":NAME" parameters, a forward cursor fetched on
// demand, the current row's fields, and statements run for their effect.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/db/Fields.h"
#include "platform/db/Params.h"
#include "platform/rtl/Component.h"

namespace platform::db {

class Command;
class TFDConnection;

/// Opening connects a closed connection first (with its events). The statement runs in a
/// transaction of its own, which ends when the query closes or, with the connection's
/// AutoClose, once the last row has been fetched. Rows are fetched one at a time as the
/// cursor moves; at the end the last row stays current (Eof is then true). Engine failures
/// raise EFDException; misuse (a closed dataset, an unknown field) raises EDatabaseError.
/// Single-threaded (user-interface thread).
class TFDQuery : public platform::rtl::TComponent {
 public:
  explicit TFDQuery(platform::rtl::TComponent* owner = nullptr);
  ~TFDQuery() override;

  TFDConnection* Connection() const { return connection_; }
  void SetConnection(TFDConnection* connection);

  /// Setting the text closes the query and rebuilds the parameters from its markers.
  const QString& SQL() const { return sql_; }
  void SetSQL(const QString& sql);
  TFDParams& Params() { return params_; }
  TFDParam& ParamByName(const QString& name) { return params_.ParamByName(name); }

  bool Active() const { return command_ != nullptr; }
  void SetActive(bool value);
  /// Runs the SQL, which must return rows, and makes the first row current.
  void Open();
  /// Ends the cursor and commits its transaction.
  void Close();
  /// Runs the SQL for its effect in a transaction of its own and commits it.
  void ExecSQL();

  /// Back to the first row: nothing to do while the first row is current, otherwise the
  /// statement runs again (the cursor only moves forward).
  void First();
  void Next();
  bool Eof() const { return !Active() || eof_; }
  bool IsEmpty() const { return !Active() || record_count_ == 0; }
  /// The rows fetched so far: 0 for an empty result, at least 1 otherwise.
  int RecordCount() const { return record_count_; }

  TFieldDefs& FieldDefs() { return field_defs_; }
  TFields& Fields() { return fields_; }
  TField* FindField(const QString& name) const { return fields_.FindField(name); }
  /// As FindField; raises EDatabaseError("<query name>: Field '<name>' not found").
  TField* FieldByName(const QString& name) const;
  /// The result column that feeds the field; nullptr when the query is closed. The key
  /// attributes of its table are read (once per open) on the first call.
  TFDDatSColumn* GetFieldColumn(const TField* field);

  /// For each field whose life cycle is in `life_cycles` and whose field number is at least
  /// 1, applies its column's attributes: provider flags (in update and in where for a table
  /// column, in key for a primary-key column) and read-only for an expression.
  virtual void SetFieldAttributes(TFieldLifeCycles life_cycles, TFields& fields);

 protected:
  /// Builds the field definitions from the result's columns when the query opens; a NOT
  /// NULL column gives a required definition.
  virtual void InternalInitFieldDefs();

 private:
  friend class TField;
  friend class TFDConnection;
  const Command* Row() const { return command_.get(); }
  std::vector<QVariant> InputValues() const;
  void LoadKeyAttributes();
  void CloseFor(bool commit);

  TFDConnection* connection_ = nullptr;
  QString sql_;
  QString engine_sql_;        // sql_ with "?" markers
  std::vector<int> markers_;  // the parameter of each marker
  TFDParams params_;
  std::unique_ptr<Command> command_;
  std::vector<TFDDatSColumn> columns_;
  bool keys_loaded_ = false;
  TFieldDefs field_defs_;
  TFields fields_;
  bool eof_ = true;
  int record_count_ = 0;
};

}  // namespace platform::db
