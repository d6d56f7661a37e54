// Column types, field-definition attributes and provider flags of in-memory datasets, and the
// one conversion of a value to a column type that every field and key lookup goes through.
#pragma once

#include <QFlags>
#include <QString>
#include <QVariant>

namespace platform::dataset {

/// The value kinds a column holds. Values travel as QVariant: an invalid QVariant is null,
/// otherwise a QString (ftString), int (ftInteger), qlonglong (ftLargeint) or double (ftFloat).
enum class TFieldType { ftUnknown, ftString, ftInteger, ftLargeint, ftFloat };

enum class TFieldAttribute { faHiddenCol = 0x1, faReadonly = 0x2, faRequired = 0x4, faFixed = 0x8 };
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)

/// How a resolver uses a field when it writes changes back: in the SET list, in the WHERE
/// of updates and deletes, as part of the key.
enum class TProviderFlag { pfInUpdate = 0x1, pfInWhere = 0x2, pfInKey = 0x4, pfHidden = 0x8 };
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)

/// The flags a new field starts with.
inline TProviderFlags DefaultProviderFlags() {
  return TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere;
}

/// The value as the column type holds it: null stays null; texts are parsed as numbers and
/// numbers written as decimal text. A value that does not fit raises EConvertError.
QVariant ConvertValue(TFieldType type, const QVariant& value);

/// True for an invalid QVariant, the null of this library.
inline bool IsNullValue(const QVariant& value) {
  return !value.isValid();
}

/// Orders two values of one column: null first, then texts exactly (letter case counts),
/// numbers by value. Returns <0, 0 or >0.
int CompareValues(const QVariant& a, const QVariant& b);

}  // namespace platform::dataset

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::dataset::TFieldAttributes)
Q_DECLARE_OPERATORS_FOR_FLAGS(platform::dataset::TProviderFlags)
