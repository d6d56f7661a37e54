#include "support/StandIns.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <chrono>
#include <cstdlib>

namespace test_support {

QString StandInProgram() {
  return QStringLiteral(KOVA_BINARY_DIR "/tests/support/helpers/kova_standin");
}

QString XWindowProgram() {
  return QStringLiteral(KOVA_BINARY_DIR "/tests/support/helpers/kova_xwindow");
}

QString InstallProgram(const QString& program, const QString& folder, const QString& name) {
  const QString target = folder + u'/' + name;
  // QFile::copy does not replace an existing file, so any old copy is removed first.
  QFile::remove(target);
  // An empty path tells the caller that the copy failed.
  if (!QFile::copy(program, target)) return {};
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return target;
}

QList<StandInRun> ReadStandInLog(const QString& log) {
  QList<StandInRun> runs;
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return runs;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    // Each non-empty line is one JSON object; any event other than "start" counts as an end.
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    const pid_t pid = pid_t(o.value("pid").toInteger());
    if (o.value("event").toString() == u"start") {
      StandInRun run;
      run.pid = pid;
      run.exe = o.value("exe").toString();
      run.name = QFileInfo(run.exe).fileName();
      run.cwd = o.value("cwd").toString();
      for (const QJsonValue& a : o.value("argv").toArray()) run.argv << a.toString();
      run.start_ns = o.value("ns").toInteger();
      runs << run;
    } else {
      // Searching back from the newest run whose end is still unset pairs an end with the right
      // run, even when a pid is reused.
      for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (run->pid == pid && run->end_ns < 0) {
          run->end_ns = o.value("ns").toInteger();
          break;
        }
    }
  }
  return runs;
}

char ProcessState(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  // For example "12 (a) b) S 1" has its last ')' just before " S", so the state is 'S'.
  const qsizetype close = text.lastIndexOf(')');  // the name in parentheses may hold anything
  return close < 0 || close + 2 >= text.size() ? 0 : text[close + 2];
}

bool ProcessAlive(pid_t pid) {
  const char state = ProcessState(pid);
  // A zombie ('Z') has ended but not been reaped, so it counts as dead; 0 means the process could
  // not be read at all.
  return state != 0 && state != 'Z';
}

bool WaitForProcessEnd(pid_t pid) {
  QElapsedTimer clock;
  clock.start();
  while (ProcessAlive(pid) && clock.elapsed() < 10000) QThread::msleep(10);
  return !ProcessAlive(pid);
}

bool WaitForProcessState(pid_t pid, char state) {
  QElapsedTimer clock;
  clock.start();
  while (ProcessState(pid) != state && clock.elapsed() < 10000) QThread::msleep(10);
  return ProcessState(pid) == state;
}

// Wall-clock time, so values taken in different processes can be compared.
qint64 NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

ScopedEnv::ScopedEnv(const char* name, const QString& value) : name_(name) {
  had_ = qEnvironmentVariableIsSet(name);
  old_ = qgetenv(name);
  // A null value unsets the variable; an empty but non-null value sets it to empty.
  if (value.isNull())
    qunsetenv(name);
  else
    qputenv(name, value.toLocal8Bit());
}

// Restores the old value, or removes the variable if it was unset before.
ScopedEnv::~ScopedEnv() {
  if (had_)
    qputenv(name_.constData(), old_);
  else
    qunsetenv(name_.constData());
}

}  // namespace test_support
