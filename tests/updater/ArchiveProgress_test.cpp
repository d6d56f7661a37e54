/*
 * Tests the progress arithmetic of archive unpacking. ProgressStart turns a byte total into a bar
 * size and a text hint, PartsForPosition maps a byte position to bar parts from that pair, and
 * ShowsFileName decides whether a name is displayed. The hint carries the full total, so positions
 * are scaled against the real size even when the bar is capped.
 */
#include "updater/ArchiveProgress.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"

using namespace updater;

TEST(ArchiveProgress, StartCapsTheBarAndKeepsTheFullTotalInTheHint) {
  // Totals above 2147483647, the largest int, cap the bar at that value. The hint keeps the total
  // as text: plain digits up to fifteen of them, and exponent form with fifteen significant digits
  // from 1e15 on.
  const struct {
    int64_t total;
    int bar;
    const char* hint;
  } cases[] = {
      {0, 0, "0"},
      {1234, 1234, "1234"},
      {2147483647, 2147483647, "2147483647"},
      {2147483648, 2147483647, "2147483648"},
      {3000000000, 2147483647, "3000000000"},
      {999999999999999, 2147483647, "999999999999999"},
      {1000000000000000, 2147483647, "1e+15"},
      {1234567890123456789, 2147483647, "1.23456789012346e+18"},
  };
  for (const auto& c : cases) {
    const BarStart start = ProgressStart(c.total);
    EXPECT_EQ(start.total_parts, c.bar) << c.total;
    EXPECT_EQ(start.hint, c.hint) << c.total;
  }
}

TEST(ArchiveProgress, StepsGoDirectWhenTheTotalFitsAndScaleHalfToEvenWhenNot) {
  const struct {
    int64_t total;
    int64_t position;
    int parts;
  } cases[] = {
      {0, 0, 0},  // empty archive: the bar stays empty
      {1000, 0, 0},
      {1000, 999, 999},                      // one for one
      {2147483647, 2147483646, 2147483646},  // the largest total that fits is not scaled
      {2147483647, 2147483647, 2147483647},
      {2147483648, 2147483648, 2147483647},  // at the total: full bar
      {2147483648, 1, 1},                    // 0.9999999995 rounds up
      {2147483648, 1073741824, 1073741824},  // 1073741823.5 -> even 1073741824
      {3000000000, 1500000000, 1073741824},  // 1073741823.5 -> even 1073741824
      {3000000000, 3000000000, 2147483647},
      {3000000000, 0, 0},
      {4294967294, 1, 0},  // 0.5 -> even 0
      {4294967294, 3, 2},  // 1.5 -> even 2
      {4294967294, 5, 2},  // 2.5 -> even 2
  };
  // With a total of 4294967294, each byte is worth 2147483647/4294967294 = 0.5 parts, so positions
  // 1, 3 and 5 land exactly on halves and show the half-to-even rule.
  for (const auto& c : cases) {
    const BarStart start = ProgressStart(c.total);
    EXPECT_EQ(PartsForPosition(start.total_parts, start.hint, c.position), c.parts)
        << c.total << " at " << c.position;
  }
}

TEST(ArchiveProgress, AHintThatIsNoNumberFailsAsANumberConversion) {
  // The hint is parsed back as the total, so an empty or non-numeric hint throws EConvertError
  // even when the bar size is valid.
  EXPECT_THROW(PartsForPosition(10, "", 5), platform::rtl::EConvertError);
  EXPECT_THROW(PartsForPosition(10, "dez", 5), platform::rtl::EConvertError);
}

TEST(ArchiveProgress, FileNamesMadeOfBlanksAndControlsAreNotShown) {
  EXPECT_FALSE(ShowsFileName(""));
  EXPECT_FALSE(ShowsFileName("   "));
  // Spaces, tabs, line ends and other control bytes all count as blank.
  EXPECT_FALSE(ShowsFileName(" \t\r\n\x01 "));
  EXPECT_TRUE(ShowsFileName(" a "));
  EXPECT_TRUE(ShowsFileName("/kova/modulo.exe"));
}
