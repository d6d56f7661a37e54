#include "platform/os/CommandLine.h"

namespace platform::os {
namespace {

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

// The program: quoted up to the next quote whatever it holds, else up to the first blank.
qsizetype TakeProgram(const QString& line, QString& program) {
  qsizetype i = 0;
  if (line.startsWith(u'"')) {
    const qsizetype close = line.indexOf(u'"', 1);
    program = line.mid(1, close < 0 ? -1 : close - 1);
    i = close < 0 ? line.size() : close + 1;
  } else {
    while (i < line.size() && !IsBlank(line[i])) ++i;
    program = line.left(i);
  }
  return i;
}

}  // namespace

QStringList SplitCommandLine(const QString& line) {
  if (line.isEmpty()) return {};
  QString program;
  qsizetype i = TakeProgram(line, program);
  QStringList argv{program};

  QString current;
  bool started = false;  // an argument begins at its first character, even a quote
  int quotes = 0;        // 1 inside a quoted part, 0 outside
  int backslashes = 0;   // backslashes just copied, waiting to see whether a quote follows
  while (i < line.size()) {
    const QChar c = line[i];
    if (IsBlank(c) && quotes == 0) {
      if (started) argv << current;
      current.clear();
      started = false;
      backslashes = 0;
      ++i;
      continue;
    }
    started = true;
    if (c == u'\\') {
      current += c;
      ++backslashes;
      ++i;
    } else if (c == u'"') {
      if (backslashes % 2 == 0) {
        current.chop(backslashes / 2);
        ++quotes;
      } else {
        current.chop(backslashes / 2 + 1);
        current += u'"';
      }
      backslashes = 0;
      // A run of quotes counts together with the opening one: every third is a literal quote
      // and ends the quoted part.
      for (++i; i < line.size() && line[i] == u'"'; ++i) {
        if (++quotes == 3) {
          current += u'"';
          quotes = 0;
        }
      }
      if (quotes == 2) quotes = 0;
    } else {
      current += c;
      backslashes = 0;
      ++i;
    }
  }
  if (started) argv << current;
  return argv;
}

}  // namespace platform::os
