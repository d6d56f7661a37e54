// Lets a dataset provider read a Firebird query of the suite: the query's result as the
// provider sees a query (columns, rows, parameters), without the provider knowing Firebird.
#pragma once

#include "platform/dataset/ProviderQuery.h"
#include "platform/db/Query.h"

namespace data {

/// Serves the query it is given, which it does not own and which must outlive it. Texts,
/// integers and floating-point numbers keep their kind; dates, times and other kinds reach
/// the dataset as text. Failures are the query's own.
class QueryProviderSource : public platform::dataset::ProviderQuery {
 public:
  explicit QueryProviderSource(platform::db::TFDQuery& query) : query_(query) {}

  void SetCommandText(const QString& sql) override { query_.SetSQL(sql); }
  void AssignParams(const platform::dataset::TParams& params) override;
  bool Active() const override { return query_.Active(); }
  void Open() override { query_.Open(); }
  void Close() override { query_.Close(); }
  void ExecSQL() override { query_.ExecSQL(); }
  int FieldCount() const override { return query_.FieldDefs().Count(); }
  platform::dataset::TFieldDef FieldDefinition(int index) const override;
  QVariant FieldValue(int index) const override;
  bool Eof() const override { return query_.Eof(); }
  void Next() override { query_.Next(); }

 private:
  platform::db::TFDQuery& query_;
};

}  // namespace data
