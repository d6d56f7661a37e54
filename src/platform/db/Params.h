// A query's parameters: the ":NAME" markers of its SQL text, each bound to a value that
// travels to the engine apart from the text, so a value never changes what the SQL does.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace platform::db {

/// A file whose bytes a parameter sends as a blob: read in fixed-size segments into a blob of
/// the statement's own transaction when the statement runs, so a failed statement leaves no
/// trace of it.
struct BlobFile {
  QString path;
};

/// One parameter. Its value starts null; a null value is sent as SQL NULL.
class TFDParam {
 public:
  explicit TFDParam(QString name) : name_(std::move(name)) {}
  const QString& Name() const { return name_; }
  const QVariant& Value() const { return value_; }
  bool IsNull() const { return value_.isNull(); }
  void SetAsString(const QString& value) { value_ = value; }
  void SetAsInteger(int value) { value_ = qint64(value); }
  void SetAsLargeInt(int64_t value) { value_ = qint64(value); }
  void SetAsFloat(double value) { value_ = value; }
  void SetAsBoolean(bool value) { value_ = value; }
  /// The file's bytes, read when the statement runs (EOSError when it cannot be read).
  void SetAsBlobFile(const QString& path) { value_ = QVariant::fromValue(BlobFile{path}); }
  void Clear() { value_ = QVariant(); }

 private:
  QString name_;
  QVariant value_;
};

class TFDParams {
 public:
  int Count() const { return int(params_.size()); }
  TFDParam& operator[](int index) { return params_.at(size_t(index)); }
  const TFDParam& operator[](int index) const { return params_.at(size_t(index)); }
  /// The parameter of that name (letter case ignored), or nullptr.
  TFDParam* FindParam(const QString& name);
  /// As FindParam; raises EDatabaseError("Parameter '<name>' not found") when there is none.
  TFDParam& ParamByName(const QString& name);

 private:
  friend class TFDQuery;
  std::vector<TFDParam> params_;
};

/// The SQL text as the engine takes it: every ":NAME" marker (also ":\"Quoted\"") outside
/// string literals, quoted names and comments replaced by "?". `names` lists the marker
/// names in order of appearance; a "?" already in the text counts as a marker without a
/// name (listed as empty).
struct ParsedSql {
  QString text;
  std::vector<QString> names;
};
ParsedSql ParseSqlParams(const QString& sql);

}  // namespace platform::db

Q_DECLARE_METATYPE(platform::db::BlobFile)
