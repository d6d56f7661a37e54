// A made-up suite folder to pack: programs, libraries, reports, pictures and help pages, with
// contents that compress roughly as such files do. The same seed gives the same bytes.
#pragma once

#include <QString>
#include <cstdint>

namespace bench {

/// Writes the folder's files below `folder`, about `megabytes` MB in all. Returns the bytes
/// written.
int64_t MakeSuiteFolder(const QString& folder, int megabytes, uint64_t seed = 2024);

}  // namespace bench
