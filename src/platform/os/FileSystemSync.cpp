/*
 * Opens the folder through CurrentDisk as a directory, calls syncfs on it and closes it; an open
 * failure returns silently.
 */
#include "platform/os/FileSystemSync.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/Disk.h"
#include "platform/os/Files.h"

namespace platform::os {

void FlushFileSystemOf(const QString& folder) {
  const int fd = CurrentDisk().Open(NativePath(folder), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::syncfs(fd);
  CurrentDisk().Close(fd);
}

}  // namespace platform::os
