/*
 * Tests case-free name lookup in a folder while a KeepFolderNames object is alive. While kept, a
 * listing must still be read again when another program changes the folder, even if that program
 * restores the folder's times afterwards. The process's own create, rename and delete calls, made
 * through CurrentDisk, must show on the very next lookup.
 */
#include "platform/os/FolderNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>

#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "support/TempDir.h"

using namespace platform::os;
using test_support::TempDir;

namespace {

// Sets both the access and the modification time of the folder to now minus seconds_back, then
// returns that time so it can be put back later.
struct timespec SetTimes(const QString& folder, int64_t seconds_back) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_back;
  times[1] = times[0];
  EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
  return times[0];
}

}  // namespace

TEST(FolderNames, AKeptFolderIsReadAgainOnceOthersChangeItEvenWithItsOldTimesPutBack) {
  TempDir tmp;
  tmp.write("pasta/kova.ini", "");
  const QString folder = tmp.file("pasta");
  KeepFolderNames keep;
  EXPECT_EQ(FindEntryIgnoringCase(folder, "KOVA.INI"), "kova.ini");

  // Another program adds a spelling that sorts first.
  tmp.write("pasta/KOVA.INI", "");
  // The new upper-case spelling sorts first, so asking in either case now yields it.
  EXPECT_EQ(FindEntryIgnoringCase(folder, "kova.ini"), "KOVA.INI");

  // It goes, and the folder's times are put back as they were: only the change time tells.
  const struct timespec before = SetTimes(folder, 3600);
  // This lookup, made after the times were moved back an hour, is the state the later lookup must
  // not wrongly reuse.
  EXPECT_EQ(FindEntryIgnoringCase(folder, "kova.ini"), "KOVA.INI");
  ASSERT_TRUE(QFile::remove(tmp.file("pasta/KOVA.INI")));
  const struct timespec times[2] = {before, before};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
  // The restored times match those of the earlier lookup; only the folder's change time differs,
  // and the removed entry must still be missed.
  EXPECT_EQ(FindEntryIgnoringCase(folder, "KOVA.INI"), "kova.ini");
  // A folder that does not exist gives an empty name, not an error.
  EXPECT_EQ(FindEntryIgnoringCase(tmp.file("nenhuma"), "kova.ini"), "");
}

TEST(FolderNames, WhileKeptTheProcessOwnChangesShowAtOnce) {
  TempDir tmp;
  tmp.write("pasta/.keep", "");
  const QString folder = tmp.file("pasta");
  KeepFolderNames keep;
  // Quick changes fall in one tick of the file system's clock, where the folder's times
  // alone would not tell them apart.
  for (int i = 0; i < 50; ++i) {
    const QString lower = QStringLiteral("arq%1.dat").arg(i);
    const QString upper = lower.toUpper();
    ASSERT_EQ(FindEntryIgnoringCase(folder, upper), "") << i;
    const int fd = CurrentDisk().Open(QFile::encodeName(folder + '/' + lower), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    CurrentDisk().Close(fd);
    EXPECT_EQ(FindEntryIgnoringCase(folder, upper), lower) << i;
    ASSERT_EQ(CurrentDisk().Rename(QFile::encodeName(folder + '/' + lower),
                                   QFile::encodeName(folder + '/' + upper)), 0);
    EXPECT_EQ(FindEntryIgnoringCase(folder, lower), upper) << i;
    ASSERT_TRUE(DeleteFile(folder + '/' + upper));
    EXPECT_EQ(FindEntryIgnoringCase(folder, lower), "") << i;
  }
}
