// One pass over the 7z data of a file through libarchive, reading from where the archive
// starts inside the file (after a self-extracting stub, if any). Only the 7z reader is
// registered, whatever the file's name says.
#pragma once

#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os/ReadOnlyFile.h"

struct archive;

namespace platform::archive {

/// Registers the 7z reader on a libarchive handle and returns libarchive's status.
using FormatSupport = int (*)(struct archive*);

/// The registration in use: archive_read_support_format_7zip unless a test replaced it.
FormatSupport CurrentFormatSupport();
/// Tests only: stands in for a libarchive whose 7z support is missing; nullptr restores.
void SetFormatSupportForTesting(FormatSupport support);

/// What the archive says about one entry.
struct EntryInfo {
  QString name;      ///< the stored name, as is
  int64_t size = 0;  ///< bytes of data (0 for folders and links)
  mode_t type = 0;   ///< AE_IFREG, AE_IFDIR, AE_IFLNK, ...
  mode_t permissions = 0;
  bool hard_link = false;
  int64_t mtime_ns = -1;  ///< modification time, -1 when the archive stores none
};

/// Statuses are libarchive's: ARCHIVE_OK, ARCHIVE_EOF, ARCHIVE_WARN (for data: a CRC
/// mismatch on the entry's last block), ARCHIVE_FAILED, ARCHIVE_FATAL (nothing more can be
/// read). Names are decoded as UTF-8 whatever the process locale. Reads go through one
/// fixed-size buffer. Not thread-safe: one thread at a time.
class ArchiveReader {
 public:
  /// `file` must stay open for the reader's life; `start` is where the 7z data begins.
  ArchiveReader(const os::ReadOnlyFile& file, int64_t start);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  int Open();
  int NextEntry(EntryInfo* info);
  /// The next block of the current entry's data, valid until the next call.
  int ReadBlock(const void** data, size_t* size);
  int SkipData();
  /// libarchive's text for the last failure.
  QString ErrorString() const;

  // libarchive's callbacks reach the view through these.
  ssize_t Fill(const void** data);
  int64_t Seek(int64_t offset, int whence);
  int64_t Skip(int64_t request);

 private:
  const os::ReadOnlyFile& file_;
  const int64_t start_;
  int64_t position_ = 0;  // within the view, 0 = the start header
  std::vector<char> buffer_;
  struct archive* archive_ = nullptr;
};

}  // namespace platform::archive
