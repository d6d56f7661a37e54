/*
 * Turns the query's current row into typed values. Each TField reads its result column from the
 * dataset's row and converts by its field type. Null reads as empty, zero or false, and an
 * unsupported conversion raises EDatabaseError. AsInteger goes through AsLargeInt, which for BCD
 * and float goes through AsFloat. BCD values arrive as scaled integers and get their decimal point
 * back. Definitions and fields are found by name with letter case ignored, and the first match
 * wins.
 */
#include "platform/db/Fields.h"

#include <cmath>
#include <limits>

#include "platform/db/Command.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/Query.h"
#include "platform/os/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Win1252.h"

namespace platform::db {
namespace {

using platform::rtl::EConvertError;

bool IsText(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar;
}
bool IsInteger(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}
bool IsBlob(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftMemo;
}

double Pow10(int exponent) {
  return std::pow(10.0, exponent);
}

// The unscaled value with its decimal point put back, trailing zeros dropped.
QString ScaledToStr(int64_t value, int scale) {
  // Negating the smallest int64 overflows, so a negative value is made positive as -(value+1)+1 in
  // unsigned arithmetic; -9223372036854775808 gives the digits "9223372036854775808".
  QString digits = QString::number(value < 0 ? -(value + 1) + uint64_t(1) : uint64_t(value));
  const int places = -scale;
  // The zero padding leaves at least one whole digit: 5 at scale -3 becomes "0005", so whole is
  // "0" and fraction "005", giving "0.005"; 1230 at scale -2 gives "12" and "30", trimmed to
  // "12.3".
  if (digits.size() <= places) digits = QString(places - digits.size() + 1, u'0') + digits;
  QString whole = digits.left(digits.size() - places);
  QString fraction = digits.right(places);
  while (fraction.endsWith(u'0')) fraction.chop(1);
  QString text = (value < 0 ? QStringLiteral("-") : QString()) + whole;
  // The separator comes from the format settings, so the text follows them rather than always
  // using ".".
  if (!fraction.isEmpty()) text += platform::rtl::FormatSettings().DecimalSeparator + fraction;
  return text;
}

}  // namespace

TFieldDef* TFieldDefs::Find(const QString& name) {
  for (TFieldDef& d : defs_)
    if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

TField* TFields::FindField(const QString& name) const {
  for (const auto& f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

TField* TFields::Add(std::unique_ptr<TField> field) {
  fields_.push_back(std::move(field));
  return fields_.back().get();
}

TField::TField(TFDQuery* dataset, const TFieldDef& def, int column, TFieldLifeCycle life_cycle)
    : dataset_(dataset),
      name_(def.Name),
      field_no_(def.FieldNo),
      data_type_(def.DataType),
      size_(def.Size),
      column_(column),
      life_cycle_(life_cycle),
      required_(def.Required) {}

namespace {

[[noreturn]] void AccessError(const QString& field, const char* type) {
  throw EDatabaseError(
      QStringLiteral("Cannot access field '%1' as type %2").arg(field, QLatin1String(type)));
}

}  // namespace

const Command* TField::Row() const {
  return dataset_ ? dataset_->Row() : nullptr;
}

bool TField::IsNull() const {
  const Command* row = Row();
  // A field without a dataset, or a dataset without a current row, reads as null.
  return !row || row->IsNull(column_);
}

QString TField::AsString() const {
  if (IsNull()) return {};
  const Command& row = *Row();
  // The scale is read for every type but used only by ftBCD.
  const int scale = row.Columns()[column_].scale;
  switch (data_type_) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
      return row.Text(column_);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      return QString::number(row.Integer(column_));
    case TFieldType::ftBCD:
      return ScaledToStr(row.Integer(column_), scale);
    case TFieldType::ftFloat:
      return platform::rtl::FloatToStr(row.Double(column_));
    case TFieldType::ftBoolean:
      return row.Boolean(column_) ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftDate:
      return platform::rtl::DateToStr(row.DateTime(column_).date());
    case TFieldType::ftTime:
      return row.DateTime(column_).time().toString(QStringLiteral("hh:mm:ss"));
    case TFieldType::ftTimeStamp: {
      const QDateTime dt = row.DateTime(column_);
      QString text = platform::rtl::DateToStr(dt.date());
      // A timestamp at exactly midnight shows the date alone.
      if (dt.time() != QTime(0, 0)) text += u' ' + dt.time().toString(QStringLiteral("hh:mm:ss"));
      return text;
    }
    case TFieldType::ftMemo:
      // Text blobs are decoded in the connection's character set, whereas binary blobs are read as
      // Windows-1252 bytes.
      return row.DecodeText(row.ReadBlob(column_));
    case TFieldType::ftBlob:
      return platform::rtl::FromWin1252(row.ReadBlob(column_));
    case TFieldType::ftUnknown:
      break;
  }
  // ftUnknown and any type not handled above reach this point; AccessError never returns.
  AccessError(name_, "String");
}

int64_t TField::AsLargeInt() const {
  if (IsNull()) return 0;
  const Command& row = *Row();
  if (IsInteger(data_type_)) return row.Integer(column_);
  // Text is parsed by the run-time library and raises when it is not an integer.
  if (IsText(data_type_)) return platform::rtl::StrToInt64(row.Text(column_));
  if (data_type_ == TFieldType::ftBoolean) return row.Boolean(column_) ? 1 : 0;
  if (data_type_ == TFieldType::ftBCD || data_type_ == TFieldType::ftFloat) {
    // Rounded before the range check: 2.5 gives 3 and -2.5 gives -3. The upper test uses >=
    // because the int64 maximum converted to double rounds up to 2^63, which int64 cannot hold.
    const double v = std::round(AsFloat());
    if (v < double(std::numeric_limits<int64_t>::min()) ||
        v >= double(std::numeric_limits<int64_t>::max()))
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AsString()));
    return int64_t(v);
  }
  AccessError(name_, "Integer");
}

int TField::AsInteger() const {
  if (IsNull()) return 0;
  // Text is parsed straight to int, so an out-of-range text fails in StrToInt rather than in the
  // check below.
  if (IsText(data_type_)) return platform::rtl::StrToInt(Row()->Text(column_));
  const int64_t v = AsLargeInt();
  // A LARGEINT holding 3000000000, for example, raises here.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
  return int(v);
}

double TField::AsFloat() const {
  if (IsNull()) return 0;
  const Command& row = *Row();
  if (IsInteger(data_type_)) return double(row.Integer(column_));
  if (data_type_ == TFieldType::ftBCD)
    return double(row.Integer(column_)) * Pow10(row.Columns()[column_].scale);
  if (data_type_ == TFieldType::ftFloat) return row.Double(column_);
  if (IsText(data_type_)) return platform::rtl::StrToFloat(row.Text(column_));
  AccessError(name_, "Float");
}

bool TField::AsBoolean() const {
  if (IsNull()) return false;
  const Command& row = *Row();
  if (data_type_ == TFieldType::ftBoolean) return row.Boolean(column_);
  if (IsInteger(data_type_)) return row.Integer(column_) != 0;
  if (IsText(data_type_)) {
    const QString text = row.Text(column_);
    // Only the first letter counts, with case ignored: "yes" and "True" read as true, "no" reads
    // as false, and "" or "1" raise.
    const QChar c = text.isEmpty() ? QChar() : text[0].toUpper();
    if (c == u'T' || c == u'Y') return true;
    if (c == u'F' || c == u'N') return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
  }
  AccessError(name_, "Boolean");
}

QDateTime TField::AsDateTime() const {
  if (IsNull()) return {};
  if (data_type_ == TFieldType::ftDate || data_type_ == TFieldType::ftTime ||
      data_type_ == TFieldType::ftTimeStamp)
    return Row()->DateTime(column_);
  AccessError(name_, "DateTime");
}

QByteArray TField::AsBytes() const {
  if (IsNull()) return {};
  const Command& row = *Row();
  if (IsBlob(data_type_)) return row.ReadBlob(column_);
  // Text comes back as its raw bytes, without decoding.
  if (IsText(data_type_)) return row.RawText(column_);
  AccessError(name_, "Bytes");
}

void TField::SaveToFile(const QString& file_name,
                        const platform::os::TransferProgress& progress) const {
  const Command* row = Row();
  // Blobs with a current row, null or not, stream through SaveBlob. Without a row, a blob falls
  // through to AsBytes, which reads null, so an empty file is written.
  if (IsBlob(data_type_) && row) {
    row->SaveBlob(column_, file_name, progress);
    return;
  }
  // Other types are refused before anything is written, so the existing file stays.
  if (!IsBlob(data_type_) && !IsText(data_type_)) AccessError(name_, "Blob");
  const QByteArray bytes = AsBytes();
  platform::os::AtomicFileWriter writer(file_name);
  writer.Write(bytes);
  writer.Commit();
  // Reported once, with the bytes written equal to the whole size.
  if (progress) progress(bytes.size(), bytes.size());
}

}  // namespace platform::db
