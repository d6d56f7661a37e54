// Where the 7z data of a file begins. A plain archive starts at its first byte; a
// self-extracting one is a program stub followed by the archive, and the stub's length depends
// on the version that built it, so the start is searched for.
#pragma once

#include <cstdint>

#include "platform/os/ReadOnlyFile.h"

namespace platform::archive {

/// How far into a file a self-extracting stub may reach.
inline constexpr int64_t kMaxStubSize = 8 * 1024 * 1024;
/// Length of a 7z start header: signature, version, CRC, next-header offset, size and CRC.
inline constexpr int kStartHeaderSize = 32;

/// True when `header` (kStartHeaderSize bytes read at `offset` of a file of `file_size` bytes)
/// is a 7z start header: the signature, a CRC that matches the fields after it, and a next
/// header that lies inside the file.
bool IsStartHeader(const unsigned char* header, int64_t offset, int64_t file_size);

/// The offset of the 7z start header of `file`: only offset 0 is looked at unless
/// `search_stub` is set, in which case the first valid header within kMaxStubSize bytes is
/// taken. -1 when there is none or the file cannot be read.
int64_t FindArchiveStart(const os::ReadOnlyFile& file, bool search_stub);

}  // namespace platform::archive
