#include "platform/os/RecordFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QSet>

#include "support/SevenZipTool.h"
#include "support/TempDir.h"

using namespace test_support;
using platform::os::AppendRecordLine;

namespace {

QByteArray Line(int writer, int n) {
  // Long enough that a torn write would show.
  return "{\"writer\":" + QByteArray::number(writer) + ",\"n\":" +
         QByteArray::number(n).rightJustified(4, '0') +
         ",\"pad\":\"" + QByteArray(200, char('a' + writer)) + "\"}\n";
}

// Whether a line read back (without its newline) is one that a writer wrote, whole.
bool Whole(const QByteArray& line) {
  const QList<QByteArray> parts = line.split(',');
  if (parts.size() < 2) return false;
  const int writer = parts[0].mid(parts[0].indexOf(':') + 1).toInt();
  const int n = parts[1].mid(parts[1].indexOf(':') + 1).toInt();
  return line + '\n' == Line(writer, n);
}

QList<QByteArray> Lines(const QString& path) {
  QList<QByteArray> lines = ReadFile(path).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Four processes append at once; true when every child wrote every line.
bool AppendFromFourProcesses(const QString& path, int lines_each, int64_t limit) {
  std::vector<pid_t> children;
  for (int w = 0; w < 4; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      bool all = true;
      for (int n = 0; n < lines_each; ++n) all &= AppendRecordLine(path, Line(w, n), limit);
      ::_exit(all ? 0 : 1);
    }
    children.push_back(pid);
  }
  bool ok = true;
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok &= WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

}  // namespace

TEST(RecordFileTest, WritersAtOnceLeaveEveryLineWholeAndNoneLost) {
  TempDir tmp;
  const QString path = tmp.file("registro.log");
  ASSERT_TRUE(AppendFromFourProcesses(path, 300, 1 << 30));
  QSet<QByteArray> seen;
  for (const QByteArray& line : Lines(path)) seen.insert(line + '\n');
  EXPECT_EQ(Lines(path).size(), 1200);
  for (int w = 0; w < 4; ++w)
    for (int n = 0; n < 300; ++n) ASSERT_TRUE(seen.contains(Line(w, n))) << w << " " << n;
}

TEST(RecordFileTest, TurnsOverBeforePassingItsLimitKeepingOneGeneration) {
  TempDir tmp;
  const QString path = tmp.file("registro.log");
  const int64_t limit = 10 * Line(0, 0).size();
  for (int n = 0; n < 25; ++n) ASSERT_TRUE(AppendRecordLine(path, Line(0, n), limit));
  // 25 lines of 10 a file: 0-9 went with the first turn-over, 10-19 are the older generation.
  EXPECT_EQ(Lines(path + ".1").first(), Line(0, 10).chopped(1));
  EXPECT_EQ(Lines(path + ".1").size(), 10);
  EXPECT_EQ(Lines(path).first(), Line(0, 20).chopped(1));
  EXPECT_EQ(Lines(path).size(), 5);

  // Turning over while others write: still only whole lines, none over the limit.
  QFile::remove(path);
  QFile::remove(path + ".1");
  ASSERT_TRUE(AppendFromFourProcesses(path, 200, limit));
  for (const QString& file : {path, path + ".1"}) {
    EXPECT_LE(QFile(file).size(), limit);
    for (const QByteArray& line : Lines(file)) ASSERT_TRUE(Whole(line)) << line.constData();
  }
}

TEST(RecordFileTest, ARecordThatCannotBeWrittenIsToldNotRaised) {
  TempDir tmp;
  EXPECT_FALSE(AppendRecordLine(tmp.file("nao-existe/registro.log"), "x\n", 1 << 20));
  EXPECT_FALSE(AppendRecordLine("/dev/full", "x\n", 1 << 20));  // a full disk
}
