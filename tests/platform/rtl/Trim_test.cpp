/*
 * Checks that Trim strips characters at or below the blank from both ends, keeping DEL, no-break
 * spaces and inner blanks.
 */
#include "platform/rtl/Trim.h"

#include <gtest/gtest.h>

TEST(Trim, RemovesBlanksAndControlCharactersOnly) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {" \t\r\n 100 \n", "100"},
      {"   ", ""},
      {"\x1a"
       "lib.dll\x1a",
       "lib.dll"},
      {"x\x7f", "x\x7f"},  // DEL is above the blank: it stays
      {"\u00a0x\u00a0", "\u00a0x\u00a0"},
      {"a b", "a b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::rtl::Trim(QString::fromUtf8(c.text)), QString::fromUtf8(c.trimmed))
        << c.text;
}
