// A field object: a dataset's view of one column of its current record, with the flags
// that tell a provider how the column takes part in updates.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

#include "platform/dataset/FieldDefs.h"

namespace platform::dataset {

class TClientDataSet;

/// Owned by its dataset, which creates it from a field definition. Reads give the value
/// of the record being edited, else of the current record (null when there is none);
/// writes need the dataset in edit or insert state and convert to the field's type
/// (EConvertError when the value does not fit).
class TField {
 public:
  TField(TClientDataSet* dataset, const TFieldDef& def);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const QString& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  /// 1-based position of the field's definition while the dataset is open; 0 otherwise.
  int FieldNo() const { return field_no_; }
  TClientDataSet* DataSet() const { return dataset_; }

  TProviderFlags ProviderFlags() const { return provider_flags_; }
  void SetProviderFlags(TProviderFlags flags) { provider_flags_ = flags; }
  /// A required field must hold a value when its record is posted.
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }

  QVariant Value() const;
  void SetValue(const QVariant& value);
  bool IsNull() const { return IsNullValue(Value()); }
  void Clear() { SetValue(QVariant()); }

  /// Text of the value; empty for null.
  QString AsString() const;
  void SetAsString(const QString& value) { SetValue(value); }
  /// Numbers of the value; 0 for null, EConvertError for a text that is no number.
  int AsInteger() const;
  void SetAsInteger(int value) { SetValue(value); }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t value) { SetValue(qlonglong(value)); }
  double AsFloat() const;
  void SetAsFloat(double value) { SetValue(value); }

 private:
  friend class TClientDataSet;

  TClientDataSet* dataset_;
  QString name_;
  TFieldType type_;
  int size_;
  int field_no_ = 0;
  bool required_;
  TProviderFlags provider_flags_ = DefaultProviderFlags();
};

}  // namespace platform::dataset
