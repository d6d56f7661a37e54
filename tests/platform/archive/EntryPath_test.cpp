/*
 * Tests the two steps of placing an archive entry on disk. SplitEntryName turns an entry name into
 * a list of folder and file steps, or refuses it. PlaceEntry then resolves those steps under a
 * base folder into the folder to create and the final path. Existing names are matched ignoring
 * case, and links and plain files are refused where a folder is needed.
 */
#include "platform/archive/EntryPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "support/SevenZipTool.h"
#include "support/TempDir.h"

using platform::archive::PlaceEntry;
using platform::archive::SplitEntryName;

// Both slash kinds split names, and "." and empty steps are dropped. Any ".." step is refused,
// even "sub/.." which would land back on the base. Absolute, UNC and drive-letter names are
// refused too, while "..." and "a..b" are ordinary names.
TEST(EntryPath, SplitsNamesAndRefusesThoseThatLeave) {
  struct Case {
    const char* name;
    const char* steps;  // joined by '|'; nullptr when refused
  } cases[] = {
      {"Modulo.exe", "Modulo.exe"},
      {"docs/leia.txt", "docs|leia.txt"},
      {"docs\\sub\\leia.txt", "docs|sub|leia.txt"},
      {"./a//b/./c", "a|b|c"},
      {"dir/", "dir"},
      {"...", "..."},
      {"a..b/c", "a..b|c"},
      {"../evil.txt", nullptr},
      {"..\\evil.txt", nullptr},
      {"sub/../../evil.txt", nullptr},
      {"sub/..", nullptr},
      {"/etc/passwd", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"C:\\Windows\\evil.exe", nullptr},
      {"c:evil.exe", nullptr},
  };
  for (const Case& c : cases) {
    const auto steps = SplitEntryName(QString::fromUtf8(c.name));
    if (!c.steps) {
      // A refused name comes back as an empty optional, not as an empty list.
      EXPECT_FALSE(steps.has_value()) << c.name;
    } else {
      ASSERT_TRUE(steps.has_value()) << c.name;
      EXPECT_EQ(steps->join(u'|'), QString::fromUtf8(c.steps)) << c.name;
    }
  }
}

// The base holds Docs/Sub spelled in mixed case, a plain file, a link to an outside folder and a
// link to a file that is never created.
TEST(EntryPath, PlacesBelowExistingFoldersIgnoringCaseAndRefusesLinks) {
  test_support::TempDir tmp;
  const QString base = tmp.file("dest");
  QDir().mkpath(base + "/Docs/Sub");
  QDir().mkpath(tmp.file("outside"));
  test_support::WriteFile(base + "/plain.txt", "x");
  ASSERT_EQ(
      ::symlink(tmp.file("outside").toUtf8().constData(), (base + "/link").toUtf8().constData()),
      0);
  ASSERT_EQ(::symlink(tmp.file("outside/f").toUtf8().constData(),
                      (base + "/file-link").toUtf8().constData()),
            0);

  auto place = PlaceEntry(base, {"docs", "sub", "new.txt"}, false);
  ASSERT_TRUE(place);
  // Existing folders are found ignoring case and keep their spelling on disk; the new file's name
  // keeps the entry's own case.
  EXPECT_EQ(place->folder, base + "/Docs/Sub");
  EXPECT_EQ(place->path, base + "/Docs/Sub/new.txt");

  place = PlaceEntry(base, {"DOCS", "novo", "fundo", "x.txt"}, false);
  ASSERT_TRUE(place);
  // Only "DOCS" matches an existing folder; "novo" and "fundo" do not exist yet and keep the
  // entry's spelling.
  EXPECT_EQ(place->folder, base + "/Docs/novo/fundo");

  // With true as the last argument the entry is a folder, so the path is the folder itself.
  place = PlaceEntry(base, {"docs", "SUB"}, true);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->path, base + "/Docs/Sub");

  // A file entry replaces whatever stands at its own name, a link included.
  place = PlaceEntry(base, {"FILE-LINK"}, false);
  ASSERT_TRUE(place);
  // "FILE-LINK" matches the dangling link ignoring case and is accepted, because it is the final
  // step of a file entry.
  EXPECT_EQ(place->path, base + "/file-link");

  // Past the system's limits: refused before anything is made.
  EXPECT_FALSE(SplitEntryName(QString(256, u'n')));
  EXPECT_TRUE(SplitEntryName(QString(255, u'n')));
  const QStringList deep(2100, "d");
  EXPECT_FALSE(PlaceEntry(base, deep, false));
  // 2100 steps are refused, and the check shows the first folder "d" was never created.
  EXPECT_FALSE(QFileInfo::exists(base + "/d"));

  // A link is refused as a folder step whatever its case, and also as a folder entry itself. A
  // plain file cannot be a folder step, and an empty step list is refused.
  EXPECT_FALSE(PlaceEntry(base, {"link", "evil.txt"}, false));
  EXPECT_FALSE(PlaceEntry(base, {"LINK", "evil.txt"}, false));
  EXPECT_FALSE(PlaceEntry(base, {"link"}, true));
  EXPECT_FALSE(PlaceEntry(base, {"plain.txt", "x.txt"}, false));
  EXPECT_FALSE(PlaceEntry(base, {}, false));
}
