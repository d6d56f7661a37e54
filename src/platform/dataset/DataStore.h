// The records behind a client dataset, shared by the dataset and its clone cursors.
#pragma once

#include <QVariantList>
#include <cstdint>
#include <vector>

#include "platform/dataset/FieldDefs.h"

namespace platform::dataset {

/// Result code of AppendData when at least one row did not fit the columns.
inline constexpr int kStoreRowRejected = 0x2711;

/// Records in the order they were added; a record's id (its position) never changes, so
/// cursors can keep their place while another cursor adds rows. Version() grows with every
/// change, telling cursors to sort again. Not thread-safe.
class DataStore {
 public:
  explicit DataStore(std::vector<TFieldDef> field_defs) : field_defs_(std::move(field_defs)) {}

  const std::vector<TFieldDef>& FieldDefs() const { return field_defs_; }
  int RecordCount() const { return int(records_.size()); }
  const QVariantList& Record(int id) const { return records_.at(size_t(id)); }
  uint64_t Version() const { return version_; }

  /// Adds a record whose values already have the columns' types; returns its id.
  int AppendRecord(QVariantList values);
  void ReplaceRecord(int id, QVariantList values);

  /// Adds the fetched rows that fit the columns (as many values as columns, each
  /// convertible to its column's type) and skips the others. Returns 0 when every row was
  /// added, otherwise kStoreRowRejected.
  int AppendData(const std::vector<QVariantList>& rows);

 private:
  std::vector<TFieldDef> field_defs_;
  std::vector<QVariantList> records_;
  uint64_t version_ = 0;
};

}  // namespace platform::dataset
