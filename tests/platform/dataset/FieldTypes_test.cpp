/*
 * Checks the dataset value helpers. ConvertValue casts a QVariant to a column type's storage or
 * throws EConvertError. CompareValues orders values with null first. TParams finds parameters
 * ignoring case and converts a value when its type changes.
 */
#include "platform/dataset/FieldTypes.h"

#include <gtest/gtest.h>

#include "platform/dataset/Params.h"
#include "platform/rtl/Exception.h"

using namespace platform::dataset;

// Both the value and its QVariant type must match. " -7" is trimmed to int -7, the smallest int
// still fits ftInteger, and 2.6 rounds to 3.
TEST(ConvertValue, HoldsValuesAsTheColumnTypeDoes) {
  const struct {
    TFieldType type;
    QVariant in;
    QVariant out;
  } cases[] = {
      {TFieldType::ftString, 15344, QStringLiteral("15344")},
      {TFieldType::ftString, qlonglong(-4294967294), QStringLiteral("-4294967294")},
      {TFieldType::ftString, 2.5, QStringLiteral("2.5")},
      {TFieldType::ftInteger, QStringLiteral(" -7"), -7},
      {TFieldType::ftInteger, qlonglong(-2147483648LL), int(-2147483647 - 1)},
      {TFieldType::ftLargeint, QStringLiteral("4294967294"), qlonglong(4294967294LL)},
      {TFieldType::ftLargeint, 2.6, qlonglong(3)},
      {TFieldType::ftFloat, QStringLiteral("1.25"), 1.25},
  };
  for (const auto& c : cases) {
    const QVariant got = ConvertValue(c.type, c.in);
    EXPECT_EQ(got, c.out) << c.in.toString().toStdString();
    EXPECT_EQ(got.typeId(), c.out.typeId()) << c.in.toString().toStdString();
  }
  for (TFieldType type : {TFieldType::ftString, TFieldType::ftInteger, TFieldType::ftFloat})
    EXPECT_FALSE(ConvertValue(type, QVariant()).isValid()) << "null stays null";
}

TEST(ConvertValue, RefusesWhatTheTypeCannotHold) {
  EXPECT_THROW(ConvertValue(TFieldType::ftInteger, QStringLiteral("12a")),
               platform::rtl::EConvertError);
  // 2,147,483,648 is one past the largest int.
  EXPECT_THROW(ConvertValue(TFieldType::ftInteger, qlonglong(2147483648LL)),
               platform::rtl::EConvertError);
  EXPECT_THROW(ConvertValue(TFieldType::ftFloat, QStringLiteral("x")),
               platform::rtl::EConvertError);
}

TEST(CompareValues, NullFirstTextsExactNumbersByValue) {
  EXPECT_LT(CompareValues(QVariant(), -5), 0);
  EXPECT_EQ(CompareValues(QVariant(), QVariant()), 0);
  // Ordinal comparison puts capital B before lowercase a.
  EXPECT_LT(CompareValues(QStringLiteral("B"), QStringLiteral("a")), 0) << "letter case counts";
  EXPECT_NE(CompareValues(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
  // int and qlonglong are compared by numeric value.
  EXPECT_LT(CompareValues(-10, qlonglong(-9)), 0);
  EXPECT_EQ(CompareValues(7, qlonglong(7)), 0);
  EXPECT_GT(CompareValues(2.5, 2), 0);
}

TEST(Params, FoundIgnoringCaseAndTypedOnChange) {
  TParams params;
  TParam& db =
      params.CreateParam(TFieldType::ftString, QStringLiteral("Db"), TParamType::ptUnknown);
  db.SetValue(QStringLiteral("12"));
  EXPECT_EQ(params.FindParam(QStringLiteral("DB")), &db);
  EXPECT_EQ(params.FindParam(QStringLiteral("DBX")), nullptr);
  EXPECT_THROW(params.ParamByName(QStringLiteral("X")), platform::rtl::Exception);
  // Changing the type converts the held value, so "12" becomes int 12.
  db.SetDataType(TFieldType::ftInteger);
  EXPECT_EQ(db.Value(), QVariant(12));
  db.SetDataType(TFieldType::ftString);
  db.SetValue(QStringLiteral("doze"));
  db.SetDataType(TFieldType::ftInteger);
  EXPECT_TRUE(db.IsNull()) << "a text that is no number is dropped, not kept mistyped";
}
