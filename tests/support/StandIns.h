// The stand-in programs of the tests (tests/support/helpers): where they are, how to put
// them into a scratch installation under a module's name, and what they recorded.
#pragma once

#include <sys/types.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace test_support {

/// The built stand-in for modules and installers, and the X window program.
QString StandInProgram();
QString XWindowProgram();

/// Copies `program` into `folder` as `name`, executable; returns the new path.
QString InstallProgram(const QString& program, const QString& folder, const QString& name);

/// One run of a stand-in, as its log tells it.
struct StandInRun {
  pid_t pid = 0;
  QString exe;   ///< its program file
  QString name;  ///< the file name of exe
  QString cwd;   ///< its working folder
  QStringList argv;
  qint64 start_ns = 0;
  qint64 end_ns = -1;  ///< -1 while it has not ended (or was killed)
};

/// The runs recorded in a STANDIN_LOG file, in the order they started.
QList<StandInRun> ReadStandInLog(const QString& log);

/// The state letter of a process ('R', 'S', 'Z', ...); 0 when there is no such process.
char ProcessState(pid_t pid);
/// Waits up to ten seconds for the process to be in that state; true when it is.
bool WaitForProcessState(pid_t pid, char state);
/// Running and not ended: the process is there and is no zombie (a killed child may be
/// reaped at once, so "ended" is either).
bool ProcessAlive(pid_t pid);
/// Waits up to ten seconds for the process to end; true when it did.
bool WaitForProcessEnd(pid_t pid);

/// Nanoseconds since the epoch, the stand-ins' clock.
qint64 NowNs();

/// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  QByteArray name_;
  QByteArray old_;
  bool had_ = false;
};

}  // namespace test_support
