/*
 * Implements parameter lists. TParams owns each TParam through a unique_ptr, so references handed
 * out by CreateParam and ParamByName stay valid while the list grows, until Clear or Assign
 * destroys them.
 */
#include "platform/dataset/Params.h"

#include "platform/db/DatabaseErrors.h"

namespace platform::dataset {

void TParam::SetDataType(TFieldType type) {
  type_ = type;
  try {
    value_ = ConvertValue(type_, value_);
  } catch (const platform::rtl::Exception&) {
    value_ = QVariant();  // a value the new type cannot hold is dropped, not kept mistyped
  }
}

TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType param_type) {
  items_.push_back(std::make_unique<TParam>(name, type, param_type));
  return *items_.back();
}

// Returns the first match, so when CreateParam made two parameters of one name, the earlier one
// wins.
TParam* TParams::FindParam(const QString& name) const {
  for (const auto& p : items_)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const {
  if (TParam* p = FindParam(name)) return *p;
  throw platform::db::EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::Assign(const TParams& other) {
  // Self-assignment returns early, since clearing first would destroy the items being copied.
  if (&other == this) return;
  items_.clear();
  for (const auto& p : other.items_) items_.push_back(std::make_unique<TParam>(*p));
}

}  // namespace platform::dataset
