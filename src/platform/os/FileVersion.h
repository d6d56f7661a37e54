// Reads the fixed file information of a Windows program file's version resource (a PE file),
// the numbers the catalogue compares with its VERSAO column.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace platform::os {

struct FixedFileVersion {
  uint16_t major = 0, minor = 0, release = 0, build = 0;
  QString ToString() const;  ///< "major.minor.release.build"
};

/// The file version of a PE file's first version resource, or nothing when the file cannot
/// be read, is not a PE file or has no valid version resource. Reads only the headers and
/// the resource it needs, whatever the file's size; every offset is checked against the file.
std::optional<FixedFileVersion> ReadFileVersion(const QString& path);

}  // namespace platform::os
