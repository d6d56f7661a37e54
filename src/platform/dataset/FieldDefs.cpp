/*
 * Holds column definitions, with the required flag kept as an attribute, and looks them up by name
 * ignoring letter case.
 */
#include "platform/dataset/FieldDefs.h"

namespace platform::dataset {

TFieldDef::TFieldDef(QString name, TFieldType type, int size, bool required)
    : name_(std::move(name)), type_(type), size_(size) {
  // Required lives only in the attribute flags, so Attributes() reports it too.
  SetRequired(required);
}

void TFieldDef::SetRequired(bool required) {
  attributes_.setFlag(TFieldAttribute::faRequired, required);
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
  // The returned reference stays valid only until the list next grows.
  defs_.emplace_back(name, type, size, required);
  return defs_.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i].Name().compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[size_t(i)];
}

}  // namespace platform::dataset
