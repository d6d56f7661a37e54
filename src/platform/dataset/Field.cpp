/*
 * Reads and writes one column of the dataset's current or edited record through the dataset,
 * converting values with ConvertValue.
 */
#include "platform/dataset/Field.h"

#include "platform/dataset/ClientDataSet.h"

namespace platform::dataset {

TField::TField(TClientDataSet* dataset, const TFieldDef& def)
    : dataset_(dataset),
      name_(def.Name()),
      type_(def.DataType()),
      size_(def.Size()),
      required_(def.Required()) {}

QVariant TField::Value() const {
  return dataset_->FieldValue(*this);
}

void TField::SetValue(const QVariant& value) {
  // Converting here means a value that does not fit raises before the dataset's buffer is touched.
  dataset_->SetFieldValue(*this, ConvertValue(type_, value));
}

QString TField::AsString() const {
  return ConvertValue(TFieldType::ftString, Value()).toString();
}

int TField::AsInteger() const {
  // Each reader converts to its target type first, so a text value "12" gives 12.
  return ConvertValue(TFieldType::ftInteger, Value()).toInt();
}

int64_t TField::AsLargeInt() const {
  return ConvertValue(TFieldType::ftLargeint, Value()).toLongLong();
}

double TField::AsFloat() const {
  return ConvertValue(TFieldType::ftFloat, Value()).toDouble();
}

}  // namespace platform::dataset
