/*
 * Keeps records in insertion order and bumps version_ on every change so that cursors sharing the
 * store know to sort again.
 */
#include "platform/dataset/DataStore.h"

#include "platform/rtl/Exception.h"

namespace platform::dataset {

int DataStore::AppendRecord(QVariantList values) {
  records_.push_back(std::move(values));
  ++version_;
  // The id is the record's index in records_.
  return int(records_.size()) - 1;
}

void DataStore::ReplaceRecord(int id, QVariantList values) {
  records_.at(size_t(id)) = std::move(values);
  ++version_;
}

int DataStore::AppendData(const std::vector<QVariantList>& rows) {
  int result = 0;
  for (const QVariantList& row : rows) {
    if (row.size() != qsizetype(field_defs_.size())) {
      // A rejected row is skipped; later rows are still tried.
      result = kStoreRowRejected;
      continue;
    }
    QVariantList values;
    values.reserve(row.size());
    try {
      for (qsizetype i = 0; i < row.size(); ++i)
        values.append(ConvertValue(field_defs_[size_t(i)].DataType(), row[i]));
    } catch (const platform::rtl::Exception&) {
      result = kStoreRowRejected;
      continue;
    }
    records_.push_back(std::move(values));
  }
  // Bumped once per call, even when every row was rejected.
  ++version_;
  return result;
}

}  // namespace platform::dataset
