// Starting other programs. A program is started directly from its file, never through a
// shell, so no character of a file name or an argument can make anything else run.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

namespace platform::os {

/// How a program is started.
struct SpawnRequest {
  QString program;         ///< path of the program file, resolved ignoring letter case
  QStringList arguments;   ///< the arguments after the program name, passed as they are
  QString working_folder;  ///< empty: the caller's current folder
  /// An open file of this process that the child gets as its descriptor 3, such as a lock
  /// that must stay held for as long as the child runs; -1: none.
  int passed_file = -1;
};

/// Starts the program in a session of its own (the counterpart of a new console), with this
/// process's environment, standard input, output and error, and no other open file.
/// Returns the child's process id, or -1 with errno set when the program could not be
/// started (missing, not executable, not a program, bad working folder). Never raises.
/// A child that is not waited for stays a zombie until this process ends.
pid_t StartProgram(const SpawnRequest& request);

/// Waits, without a time limit, for a child started by StartProgram to end. Returns its exit
/// status, or 128 + the signal number when a signal ended it; -1 when pid is not our child.
int WaitForProgram(pid_t pid);

}  // namespace platform::os
