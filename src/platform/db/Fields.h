// Fields of a query's result: the field definitions built from the result's columns, the
// field objects that read the current row, and the result columns with their attributes.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/Sets.h"
#include "platform/os/Files.h"

namespace platform::db {

class Command;
class TFDQuery;

enum class TFieldType {
  ftUnknown,
  ftString,     // VARCHAR
  ftFixedChar,  // CHAR, trailing blanks trimmed when read
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftFloat,
  ftBCD,  // NUMERIC and DECIMAL with a scale
  ftDate,
  ftTime,
  ftTimeStamp,
  ftBoolean,
  ftBlob,  // binary BLOB
  ftMemo,  // text BLOB
};

/// How the dataset's provider uses a field when it writes rows back.
enum class TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TSet<TProviderFlag>;

enum class TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute>;

/// Fields made by the dataset when it opens are automatic; fields made by code persistent.
enum class TFieldLifeCycle { lcAutomatic, lcPersistent };
using TFieldLifeCycles = TSet<TFieldLifeCycle>;

/// A field definition, built from a result column when the dataset opens. Required (and the
/// faRequired attribute) start from the column's nullability: a NOT NULL column is required.
struct TFieldDef {
  QString Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;     ///< characters for text, 0 otherwise
  int FieldNo = 0;  ///< 1-based position in the result
  bool Required = false;
  TFieldAttributes Attributes;
};

class TFieldDefs {
 public:
  int Count() const { return int(defs_.size()); }
  TFieldDef& operator[](int index) { return defs_.at(size_t(index)); }
  const TFieldDef& operator[](int index) const { return defs_.at(size_t(index)); }
  /// The definition of that name (letter case ignored), or nullptr.
  TFieldDef* Find(const QString& name);
  void Clear() { defs_.clear(); }
  void Add(TFieldDef def) { defs_.push_back(std::move(def)); }

 private:
  std::vector<TFieldDef> defs_;
};

/// A column of the result as the engine describes it, with the key attributes of its table.
struct TFDDatSColumn {
  QString Name;         ///< the name in the result (the alias)
  QString SourceName;   ///< the table column it comes from; empty for an expression
  QString SourceTable;  ///< the table it comes from; empty for an expression
  bool AllowNull = true;
  bool InPrimaryKey = false;  ///< part of its table's primary key
  bool Unique = false;        ///< alone a primary key or a unique constraint of its table
};

/// A field of the current row. Reading a field with no current row (closed or empty
/// dataset) reads null. Conversions follow the run-time library: null reads as "", 0 or
/// false; a text read as a number is parsed (EConvertError when it is not one).
class TField {
 public:
  TField(TFDQuery* dataset, const TFieldDef& def, int column, TFieldLifeCycle life_cycle);

  TFDQuery* DataSet() const { return dataset_; }
  const QString& FieldName() const { return name_; }
  int FieldNo() const { return field_no_; }
  TFieldType DataType() const { return data_type_; }
  int Size() const { return size_; }
  TFieldLifeCycle LifeCycle() const { return life_cycle_; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  TProviderFlags ProviderFlags() const { return provider_flags_; }
  void SetProviderFlags(TProviderFlags flags) { provider_flags_ = flags; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }

  bool IsNull() const;
  QString AsString() const;
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  /// Dates and times; invalid for null.
  QDateTime AsDateTime() const;
  /// The bytes of a blob or text field, read whole.
  QByteArray AsBytes() const;
  /// Writes the field's bytes to a file whole or not at all, through a fixed-size buffer for
  /// blobs, so memory does not grow with the blob. A null field gives an empty file. Engine
  /// failures raise EFDException, file failures EOSError; the previous file then stays.
  /// `progress` is told the bytes written and the whole size: after each segment of a blob
  /// (size -1 when the engine does not tell it), once at the end for other fields.
  void SaveToFile(const QString& file_name,
                  const platform::os::TransferProgress& progress = {}) const;

 private:
  friend class TFDQuery;
  const Command* Row() const;
  TFDQuery* dataset_;
  QString name_;
  int field_no_;
  TFieldType data_type_;
  int size_;
  int column_;  // index of the result column that feeds the field
  TFieldLifeCycle life_cycle_;
  bool required_;
  bool read_only_ = false;
  TProviderFlags provider_flags_{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};
};

/// The dataset's fields, in result order; owns them.
class TFields {
 public:
  int Count() const { return int(fields_.size()); }
  TField* operator[](int index) const { return fields_.at(size_t(index)).get(); }
  /// The field of that name (letter case ignored), or nullptr.
  TField* FindField(const QString& name) const;
  void Clear() { fields_.clear(); }
  TField* Add(std::unique_ptr<TField> field);

 private:
  std::vector<std::unique_ptr<TField>> fields_;
};

}  // namespace platform::db
