#include "platform/os/Shell.h"

#include "platform/os/CommandLine.h"
#include "platform/os/Spawn.h"

namespace platform::os {

bool ShellOpen(const QString& file, const QString& parameters, const QString& working_folder) {
  SpawnRequest request;
  request.program = file;
  // Cut as the direct start cuts a command line: after a program name of no consequence.
  request.arguments = SplitCommandLine(QStringLiteral("x ") + parameters).mid(1);
  request.working_folder = working_folder;
  return StartProgram(request) > 0;
}

}  // namespace platform::os
