// Field definitions: the columns a dataset's records have, before any field object exists.
#pragma once

#include <QString>
#include <vector>

#include "platform/dataset/FieldTypes.h"

namespace platform::dataset {

/// One column: name, type, size (characters of a text column) and attributes. Required is
/// the faRequired attribute seen as a flag: setting one sets the other.
class TFieldDef {
 public:
  TFieldDef() = default;
  TFieldDef(QString name, TFieldType type, int size = 0, bool required = false);

  const QString& Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  TFieldAttributes Attributes() const { return attributes_; }
  void SetAttributes(TFieldAttributes attributes) { attributes_ = attributes; }
  bool Required() const { return attributes_.testFlag(TFieldAttribute::faRequired); }
  void SetRequired(bool required);

 private:
  QString name_;
  TFieldType type_ = TFieldType::ftUnknown;
  int size_ = 0;
  TFieldAttributes attributes_;
};

/// The ordered list of a dataset's definitions. Names are matched ignoring letter case.
class TFieldDefs {
 public:
  int Count() const { return int(defs_.size()); }
  TFieldDef& operator[](int index) { return defs_.at(size_t(index)); }
  const TFieldDef& operator[](int index) const { return defs_.at(size_t(index)); }

  TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
  void Add(const TFieldDef& def) { defs_.push_back(def); }
  void Clear() { defs_.clear(); }

  /// Position of the definition of that name, or -1.
  int IndexOf(const QString& name) const;
  /// The definition of that name, or nullptr.
  const TFieldDef* Find(const QString& name) const;

 private:
  std::vector<TFieldDef> defs_;
};

}  // namespace platform::dataset
