// Writing back a whole file system at once. Flushing many new files one by one costs one
// journal commit each; one pass over the file system first turns those flushes into checks.
#pragma once

#include <QString>

namespace platform::os {

/// Writes back every modified page of the file system that holds `folder` and waits for it.
/// Failures are ignored: callers still flush each file, which reports them.
void FlushFileSystemOf(const QString& folder);

}  // namespace platform::os
