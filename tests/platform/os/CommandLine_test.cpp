#include "platform/os/CommandLine.h"

#include <gtest/gtest.h>

#include "support/QtPrint.h"

using platform::os::SplitCommandLine;

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  const struct {
    const char* line;
    QStringList argv;
  } cases[] = {
      // The program: quoted up to the next quote, whatever it holds; else up to a blank.
      {R"("C:\Sist\KOVA 8\a.exe" x y)", {R"(C:\Sist\KOVA 8\a.exe)", "x", "y"}},
      {R"(C:\a\b.exe x)", {R"(C:\a\b.exe)", "x"}},
      {R"("C:\a\"b\".exe" x)", {R"(C:\a\)", R"(b".exe x)"}},
      {R"("P"x y)", {"P", "x", "y"}},
      {R"("P)", {"P"}},
      {"", {}},
      // Blanks and tabs, one or many, separate; none at the end makes an argument.
      {"\"P\"  /SILENT /NORESTART", {"P", "/SILENT", "/NORESTART"}},
      {"\"P\"\tx \t y\t ", {"P", "x", "y"}},
      // Quotes group and are removed; an empty pair is an empty argument.
      {R"("P" "b c" d)", {"P", "b c", "d"}},
      {R"("P" d"e f"g h)", {"P", "de fg", "h"}},
      {R"("P" "")", {"P", ""}},
      {R"("P" a""b)", {"P", "ab"}},
      {R"("P" "open ended)", {"P", "open ended"}},
      // Backslashes are literal unless quotes follow them.
      {R"("P" a\\b \\server\share)", {"P", R"(a\\b)", R"(\\server\share)"}},
      {R"("P" a\"b)", {"P", R"(a"b)"}},
      {R"("P" a\\\"b c d)", {"P", R"(a\"b)", "c", "d"}},
      {R"("P" a\\\\"b c" d e)", {"P", R"(a\\b c)", "d", "e"}},
      {R"("P" "C:\pasta\\" x)", {"P", R"(C:\pasta\)", "x"}},
      // Doubled quotes inside a quoted part: a literal quote that ends the part.
      {R"("P" "a""b")", {"P", R"(a"b)"}},
      {R"("P" "a""b c")", {"P", R"(a"b)", "c"}},
      {R"("P" a"b"" c d)", {"P", R"(ab")", "c", "d"}},
      {R"("P" """")", {"P", R"(")"}},
      {R"("P" """x y""")", {"P", R"("x)", R"(y")"}},
      // Nothing here is special: no shell reads the line.
      {R"("P" ; touch /tmp/x | cat & $(id) `id` > out)",
       {"P", ";", "touch", "/tmp/x", "|", "cat", "&", "$(id)", "`id`", ">", "out"}},
      {"\"P\" ção 'a b'", {"P", "ção", "'a", "b'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.argv);
  }
}
