/*
 * Converts values to a column's type and compares values for ordering and key lookup; both give
 * nulls their own handling and treat anything not numeric as text.
 */
#include "platform/dataset/FieldTypes.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

namespace platform::dataset {

namespace {

using platform::rtl::EConvertError;

bool IsIntegral(const QVariant& v) {
  const int id = v.typeId();
  return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
         id == QMetaType::Short || id == QMetaType::Long;
}

bool IsFloat(const QVariant& v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

qlonglong ToInt64(const QVariant& v) {
  if (IsIntegral(v)) return v.toLongLong();
  if (IsFloat(v)) {
    // std::round takes halves away from zero: 2.5 gives 3, -2.5 gives -3.
    const double d = std::round(v.toDouble());
    // The bounds are -2^63 and 2^63, the upper excluded because it does not fit; the negated test
    // also rejects NaN.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toDouble()));
    return qlonglong(d);
  }
  return platform::rtl::StrToInt64(v.toString());
}

QVariant ToInt32(const QVariant& v) {
  // Text goes straight to the 32-bit parser; anything else goes through the 64-bit conversion and
  // is range-checked, so 3000000000 raises.
  if (v.typeId() == QMetaType::QString) return platform::rtl::StrToInt(v.toString());
  const qlonglong n = ToInt64(v);
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(n));
  return int(n);
}

QVariant ToFloat(const QVariant& v) {
  if (IsIntegral(v) || IsFloat(v)) return v.toDouble();
  bool ok = false;
  // Surrounding blanks are ignored: " 1.5 " gives 1.5.
  const double d = v.toString().trimmed().toDouble(&ok);
  if (!ok)
    throw EConvertError(
        QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
  return d;
}

QString ToText(const QVariant& v) {
  // Fifteen significant digits, so 0.1 gives "0.1" rather than a longer expansion.
  if (IsFloat(v)) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

}  // namespace

QVariant ConvertValue(TFieldType type, const QVariant& value) {
  // Any value IsNullValue accepts becomes an invalid QVariant whatever the type; ftUnknown returns
  // the value unchanged.
  if (IsNullValue(value)) return QVariant();
  switch (type) {
    case TFieldType::ftString:
      return ToText(value);
    case TFieldType::ftInteger:
      return ToInt32(value);
    case TFieldType::ftLargeint:
      return ToInt64(value);
    case TFieldType::ftFloat:
      return ToFloat(value);
    case TFieldType::ftUnknown:
      break;
  }
  return value;
}

int CompareValues(const QVariant& a, const QVariant& b) {
  const bool a_null = IsNullValue(a), b_null = IsNullValue(b);
  // Nulls sort first: null against a value gives -1, two nulls give 0.
  if (a_null || b_null) return int(b_null) - int(a_null);
  if ((IsIntegral(a) || IsFloat(a)) && (IsIntegral(b) || IsFloat(b))) {
    // Two integers compare as 64-bit values; a float on either side makes both compare as doubles.
    if (IsIntegral(a) && IsIntegral(b)) {
      const qlonglong x = a.toLongLong(), y = b.toLongLong();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Any other pairing compares as text, letter case counting: integer 10 against text "9" compares
  // "10" with "9" and is smaller.
  return QString::compare(ToText(a), ToText(b), Qt::CaseSensitive);
}

}  // namespace platform::dataset
