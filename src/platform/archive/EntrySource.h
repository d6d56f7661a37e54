// What the unpacking reads an archive through, entry by entry: libarchive on a reading thread
// of its own (ReadAhead) or the own decoder that works on several threads (ParallelReader).
#pragma once

#include <archive.h>

#include <cstddef>

#include "platform/archive/ArchiveReader.h"

namespace platform::archive {

/// The calls and statuses of ArchiveReader (libarchive's ARCHIVE_OK, ARCHIVE_EOF, ARCHIVE_WARN
/// for a CRC mismatch on an entry's last block, ARCHIVE_FAILED, ARCHIVE_FATAL), for one thread.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  virtual int Open() = 0;
  virtual int NextEntry(EntryInfo* info) = 0;
  /// The next block of the current entry's data, valid until the next call.
  virtual int ReadBlock(const void** data, size_t* size) = 0;
  /// Reads the rest of the current entry's data and drops it.
  int SkipData() {
    const void* data;
    size_t size;
    int r;
    while ((r = ReadBlock(&data, &size)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    }
    return r == ARCHIVE_EOF ? ARCHIVE_OK : r;
  }
};

}  // namespace platform::archive
