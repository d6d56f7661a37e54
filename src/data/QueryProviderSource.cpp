/*
 * Adapts a database query to the provider's query interface. Parameters go in by name, with their
 * kind converted. Each column's definition and current value come out through one shared type
 * mapping onto the dataset's four kinds, so a column's definition and its values are of the same
 * kind. The header passes command text, opening, closing and row stepping straight to the query.
 */
#include "data/QueryProviderSource.h"

namespace data {

namespace ds = platform::dataset;
namespace db = platform::db;

namespace {

// FieldDefinition and FieldValue both go through this mapping, so a column defined here as
// ftString is also read with AsString, and a BCD column is read with AsFloat.
ds::TFieldType DatasetType(db::TFieldType type) {
  switch (type) {
    case db::TFieldType::ftSmallint:
    case db::TFieldType::ftInteger:
      return ds::TFieldType::ftInteger;
    case db::TFieldType::ftLargeint:
      return ds::TFieldType::ftLargeint;
    case db::TFieldType::ftFloat:
    case db::TFieldType::ftBCD:
      return ds::TFieldType::ftFloat;
    default:
      return ds::TFieldType::ftString;
  }
}

}  // namespace

// Parameters with no namesake in the query are skipped without error. Both integer kinds are set
// as 64-bit values, so a large key is not cut to 32 bits.
void QueryProviderSource::AssignParams(const ds::TParams& params) {
  for (int i = 0; i < params.Count(); ++i) {
    db::TFDParam* target = query_.Params().FindParam(params[i].Name());
    if (!target) continue;
    const QVariant& value = params[i].Value();
    if (ds::IsNullValue(value))
      target->Clear();
    else if (params[i].DataType() == ds::TFieldType::ftInteger ||
             params[i].DataType() == ds::TFieldType::ftLargeint)
      target->SetAsLargeInt(value.toLongLong());
    else if (params[i].DataType() == ds::TFieldType::ftFloat)
      target->SetAsFloat(value.toDouble());
    else
      target->SetAsString(value.toString());
  }
}

ds::TFieldDef QueryProviderSource::FieldDefinition(int index) const {
  const db::TFieldDef& def = query_.FieldDefs()[index];
  return ds::TFieldDef(def.Name, DatasetType(def.DataType), def.Size, def.Required);
}

QVariant QueryProviderSource::FieldValue(int index) const {
  const db::TField* field = query_.Fields()[index];
  // A null column comes back as an empty QVariant before any typed read is made.
  if (field->IsNull()) return QVariant();
  switch (DatasetType(field->DataType())) {
    case ds::TFieldType::ftInteger:
      return field->AsInteger();
    case ds::TFieldType::ftLargeint:
      return qlonglong(field->AsLargeInt());
    case ds::TFieldType::ftFloat:
      return field->AsFloat();
    default:
      return field->AsString();
  }
}

}  // namespace data
