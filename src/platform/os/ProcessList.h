// The processes running on this workstation, read from /proc, and their forced ending.
#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>
#include <vector>

namespace platform::os {

/// Every process id listed in /proc at the moment of the call, in ascending order. There is
/// no limit on their number. Processes may end or start while the caller walks the list.
std::vector<pid_t> RunningProcesses();

/// The path of the program file the process runs (its /proc/PID/exe link). When the file
/// was deleted or replaced after the process started, the path it was started from.
/// Empty when it cannot be read: the process is gone, a zombie, a kernel thread, or another
/// user's without the rights to look.
std::optional<QString> ProcessProgramPath(pid_t pid);

/// Ends the process at once (SIGKILL). False when it cannot be signalled (gone, or not
/// ours to end). Does not wait for the process to disappear.
bool KillProcess(pid_t pid);

/// This process's id.
pid_t CurrentProcessId();

}  // namespace platform::os
