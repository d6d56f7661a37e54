/*
 * Checks that StrToInt reads the full int range with leading blanks and signs allowed and raises
 * EConvertError with a fixed message for anything else. It also checks that StrToFloat accepts
 * plain and exponent forms but not dotted version texts.
 */
#include "platform/rtl/Numbers.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

using platform::rtl::EConvertError;
using platform::rtl::StrToInt;

TEST(StrToInt, ReadsDecimalIntegers) {
  // The last case is written -2147483647 - 1 because 2147483648 is not an int literal, so its
  // negation would not fit the brace initialiser.
  const struct {
    const char* text;
    int value;
  } cases[] = {{"2024", 2024},
               {"-3", -3},
               {"+7", 7},
               {"  42", 42},
               {"007", 7},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(StrToInt, RejectsWhatIsNotAnInteger) {
  // A trailing blank is rejected though leading blanks are not, and 2147483648 is one past the
  // maximum.
  for (const char* text : {"", " ", "-", "12a", "1 ", "2147483648", "1.5", "ano"}) {
    try {
      StrToInt(QString::fromUtf8(text));
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
      EXPECT_EQ(e.ClassName(), "EConvertError");
    }
  }
}

TEST(StrToFloat, ReadsDecimalNumbersAndRejectsVersionTexts) {
  using platform::rtl::StrToFloat;
  EXPECT_EQ(StrToFloat("8105"), 8105.0);
  EXPECT_EQ(StrToFloat("08105"), 8105.0);
  EXPECT_EQ(StrToFloat(" -12"), -12.0);
  EXPECT_EQ(StrToFloat("1e3"), 1000.0);
  for (const char* text : {"", "8.1.0.5", "81O5", "1e", "abc"})
    EXPECT_THROW(StrToFloat(QString::fromUtf8(text)), EConvertError) << text;
}
