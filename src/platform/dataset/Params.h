// Parameters of a dataset's command: named values passed on to the query that runs it.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/dataset/FieldTypes.h"

namespace platform::dataset {

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

/// One parameter. Its value is kept as the parameter's type holds it (see ConvertValue);
/// changing the type converts the value held, or clears it when it does not fit.
class TParam {
 public:
  TParam(QString name, TFieldType type, TParamType param_type)
      : name_(std::move(name)), type_(type), param_type_(param_type) {}

  const QString& Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  void SetDataType(TFieldType type);
  TParamType ParamType() const { return param_type_; }
  void SetParamType(TParamType param_type) { param_type_ = param_type; }
  const QVariant& Value() const { return value_; }
  void SetValue(const QVariant& value) { value_ = ConvertValue(type_, value); }
  bool IsNull() const { return IsNullValue(value_); }
  void Clear() { value_ = QVariant(); }

 private:
  QString name_;
  TFieldType type_;
  TParamType param_type_;
  QVariant value_;
};

/// The ordered parameter list. Names are matched ignoring letter case.
class TParams {
 public:
  int Count() const { return int(items_.size()); }
  TParam& operator[](int index) { return *items_.at(size_t(index)); }
  const TParam& operator[](int index) const { return *items_.at(size_t(index)); }

  TParam& CreateParam(TFieldType type, const QString& name, TParamType param_type);
  void Clear() { items_.clear(); }
  /// The parameter of that name, or nullptr.
  TParam* FindParam(const QString& name) const;
  /// As FindParam; raises EDatabaseError "Parameter '<name>' not found" when missing.
  TParam& ParamByName(const QString& name) const;
  /// Copies every parameter, replacing the list.
  void Assign(const TParams& other);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace platform::dataset
