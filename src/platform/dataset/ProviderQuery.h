// What a dataset provider needs from the query it reads: SQL text, parameters, open and
// close, the result's columns and rows, and running a statement. Any query class can serve
// a provider by implementing (or adapting to) this interface.
#pragma once

#include <QString>
#include <QVariant>

#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

namespace platform::dataset {

/// A query as a provider sees it. Failures are the query's own (usually EDatabaseError
/// children) and reach the caller of the provider unchanged.
class ProviderQuery {
 public:
  virtual ~ProviderQuery() = default;

  /// Replaces the statement text; the query must be closed.
  virtual void SetCommandText(const QString& sql) = 0;
  /// Gives the query's parameters of the same names these values and types.
  virtual void AssignParams(const TParams& params) = 0;

  virtual bool Active() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  /// Runs a statement that returns no rows.
  virtual void ExecSQL() = 0;

  /// The open result's columns, in order.
  virtual int FieldCount() const = 0;
  virtual TFieldDef FieldDefinition(int index) const = 0;
  /// The current row's value of a column: null, text or number as TFieldType says.
  virtual QVariant FieldValue(int index) const = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
};

}  // namespace platform::dataset
