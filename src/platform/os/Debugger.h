// Whether a debugger is attached to this process: the exception handler shows some internal
// failures only to the developer sitting at the debugger.
#pragma once

#include <QByteArray>

namespace platform::os {

/// True when another process traces this one (a debugger): the TracerPid line of
/// /proc/self/status names a process. False when it does not or the file cannot be read.
bool DebuggerPresent();

/// The tracer's process id in the text of a /proc/<pid>/status file; 0 when none.
long TracerPidOf(const QByteArray& status);

}  // namespace platform::os
