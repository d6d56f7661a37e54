// A query over a fixed table, for the dataset's own tests: it runs no SQL, but keeps what a
// provider asked of it (texts, parameters, opens, statements) so a test can check the
// provider's side of the talk. Tests of the suite's classes use the real Firebird query,
// and this one only for results the engine never gives (rows that do not fit their columns).
#pragma once

#include <QStringList>
#include <stdexcept>
#include <vector>

#include "platform/dataset/ProviderQuery.h"
#include "platform/db/DatabaseErrors.h"

namespace test_support {

class TableQuery : public platform::dataset::ProviderQuery {
 public:
  std::vector<platform::dataset::TFieldDef> columns;
  std::vector<QVariantList> rows;

  QStringList command_texts;  // every text set, in order
  QStringList executed;       // the text of every statement run
  QVariantMap params;         // name -> value of the parameters passed on
  int opens = 0;
  bool fail_on_open = false;

  void SetCommandText(const QString& sql) override {
    if (active_) throw platform::db::EDatabaseError("query is open");
    text_ = sql;
    command_texts << sql;
  }
  void AssignParams(const platform::dataset::TParams& list) override {
    for (int i = 0; i < list.Count(); ++i) params[list[i].Name()] = list[i].Value();
  }
  bool Active() const override { return active_; }
  void Open() override {
    if (fail_on_open) throw platform::db::EDatabaseError("Table unknown");
    ++opens;
    active_ = true;
    row_ = 0;
  }
  void Close() override { active_ = false; }
  void ExecSQL() override { executed << text_; }
  int FieldCount() const override { return int(columns.size()); }
  platform::dataset::TFieldDef FieldDefinition(int index) const override {
    return columns.at(size_t(index));
  }
  QVariant FieldValue(int index) const override { return rows.at(row_).value(index); }
  bool Eof() const override { return row_ >= rows.size(); }
  void Next() override { ++row_; }

 private:
  QString text_;
  bool active_ = false;
  size_t row_ = 0;
};

}  // namespace test_support
