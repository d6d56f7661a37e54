#include "platform/os/Shell.h"

#include "platform/os/Spawn.h"

namespace platform::os {

bool ShellOpen(const QString& file, const QString& parameters, const QString& working_folder) {
  SpawnRequest request;
  request.program = file;
  request.arguments = parameters.split(u' ', Qt::SkipEmptyParts);
  request.working_folder = working_folder;
  return StartProgram(request) > 0;
}

}  // namespace platform::os
