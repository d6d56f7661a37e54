// Positions count from 1 in UTF-16 units; cutting clamps a position below 1 to 1 and stops at
// the end of the text.
#include <gtest/gtest.h>

#include "errors/MessageRules.h"
#include "errors/TextPositions.h"

namespace {

using namespace errors::text;

// Pos returns the 1-based position of the first case-sensitive match at or after the start. In "a
// to b to c", "to" sits at 3 and 8; starting at 4 skips the first match, a negative start acts as
// 1, a start past the 11 units finds nothing, and an empty needle or haystack gives 0.
TEST(TextPositions, PosCountsFromOneAndAnswersZeroWhenAbsent) {
  const QString s = QStringLiteral("a to b to c");
  EXPECT_EQ(Pos(QStringLiteral("to"), s), 3);
  EXPECT_EQ(Pos(QStringLiteral("to"), s, 4), 8);
  EXPECT_EQ(Pos(QStringLiteral("to"), s, -5), 3);
  EXPECT_EQ(Pos(QStringLiteral("to"), s, 12), 0);
  EXPECT_EQ(Pos(QStringLiteral("TO"), s), 0);
  EXPECT_EQ(Pos(QString(), s), 0);
  EXPECT_EQ(Pos(QStringLiteral("x"), QString()), 0);
}

// Copy works on 1-based positions: an index below 1 counts as 1, a count of zero or less gives "",
// and a long count stops at the end. On the 8-letter "Clientes", (7,100) gives "es" and (9,1)
// gives "".
TEST(TextPositions, CopyClampsAndNeverReadsPastTheEnd) {
  const QString s = QStringLiteral("Clientes");
  struct {
    qsizetype index, count;
    const char* expected;
  } cases[] = {
      {1, 3, "Cli"}, {0, 3, "Cli"}, {-10, 3, "Cli"}, {7, 100, "es"},     {8, 1, "s"},
      {9, 1, ""},    {2, 0, ""},    {2, -4, ""},     {1, 8, "Clientes"}, {1, 1 << 30, "Clientes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
    EXPECT_EQ(Copy(s, c.index, c.count).toStdString(), c.expected);
  }
  // CopyToEnd applies the same clamping but has no count, so -3 returns the whole text.
  EXPECT_EQ(CopyToEnd(s, -3).toStdString(), "Clientes");
  EXPECT_EQ(CopyToEnd(s, 8).toStdString(), "s");
  EXPECT_EQ(CopyToEnd(s, 9).toStdString(), "");
}

// Full case mapping would lengthen "ß" and the ligature, yet UpperCase keeps the size, so a
// position found in the mapped text points at the same place in the original; the emoji tests a
// surrogate pair.
TEST(TextPositions, CaseMappingKeepsEveryPosition) {
  const QString s = QString::fromUtf8("straße ﬁ 😀 column unknown");
  EXPECT_EQ(UpperCase(s).size(), s.size());
  EXPECT_EQ(Pos(QStringLiteral("UNKNOWN"), UpperCase(s)), Pos(QStringLiteral("unknown"), s));
  EXPECT_EQ(LowerCase(QStringLiteral("CANNOT LOAD")).toStdString(), "cannot load");
}

// With neither phrase present, the value part comes out as "abc", the field and lower bound are
// empty, and the upper bound is the text from its second unit on, followed by "%". When the text
// starts with "is", the value is empty.
TEST(RangeMessage, WithoutTheExpectedPhrasesCutsWithinTheText) {
  // No "The allowed range is" and no "to": every part is cut inside the text.
  EXPECT_EQ(
      errors::RangeMessage(QStringLiteral("abc is not a valid value for field 'X'")).toStdString(),
      "O Valor Informado de: <abc%> é Inválido!!  O Valor do Campo  <>  deve estar entre  "
      "<>  e  <bc is not a valid value for field 'X'%>");
  EXPECT_EQ(errors::RangeMessage(QStringLiteral("is not a valid value for field")).toStdString(),
            "O Valor Informado de: <%> é Inválido!!  O Valor do Campo  <>  deve estar entre  <>  "
            "e  <s not a valid value for field%>");
}

}  // namespace
