// Feeds any bytes to the own 7z reading as a file named ".exe" would be read: the start header
// is looked for behind a program stub, the container is read, and when every coder is one we
// decode, the whole archive is decoded on two threads, entry by entry. Every input must end in
// a refusal or in statuses the unpacking knows, with no entry giving more bytes than it said.
//
// Input: the file itself. Archives whose data would unpack to more than 1 MB are only read, not
// decoded, to keep each run short (a few bytes of LZMA2 can stand for megabytes).
#include <archive.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/archive/ArchiveStart.h"
#include "platform/archive/ParallelReader.h"
#include "platform/archive/SevenZipContainer.h"
#include "platform/os/ReadOnlyFile.h"

namespace {

namespace sz = platform::archive::sevenzip;

constexpr uint64_t kMaxDecoded = 1 << 20;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Known(int status) {
  return status == ARCHIVE_OK || status == ARCHIVE_EOF || status == ARCHIVE_WARN ||
         status == ARCHIVE_FATAL;
}

void DecodeAll(const platform::os::ReadOnlyFile& file, sz::Container container) {
  platform::archive::ParallelReader reader(file, std::move(container), 2, nullptr);
  Check(reader.Open() == ARCHIVE_OK);
  platform::archive::EntryInfo entry;
  for (;;) {
    int r = reader.NextEntry(&entry);
    Check(Known(r));
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) return;
    int64_t got = 0;
    const void* data;
    size_t size;
    while ((r = reader.ReadBlock(&data, &size)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      got += int64_t(size);
      Check(got <= entry.size);
    }
    Check(Known(r));
    if (r == ARCHIVE_FATAL) return;
    Check(got == entry.size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The start header behind a stub, found as FindArchiveStart finds it (that search over a
  // file has tests of its own; here it runs over memory, which keeps each run short).
  const int64_t file_size = int64_t(size);
  int64_t start = -1;
  for (int64_t at = 0; at + platform::archive::kStartHeaderSize <= file_size &&
                       at <= platform::archive::kMaxStubSize;
       ++at) {
    if (data[at] == '7' && platform::archive::IsStartHeader(data + at, at, file_size)) {
      start = at;
      break;
    }
  }
  if (start < 0) return 0;
  const sz::ReadAt read = [&](int64_t offset, void* buffer, size_t n) -> ssize_t {
    if (offset < 0 || offset > file_size) return -1;
    n = std::min<size_t>(n, size_t(file_size - offset));
    std::memcpy(buffer, data + offset, n);
    return ssize_t(n);
  };
  std::optional<sz::Container> container = sz::ReadContainer(read, file_size, start);
  if (!container || !sz::Decodable(*container)) return 0;
  uint64_t decoded = 0;
  for (const sz::Folder& f : container->folders)
    for (uint64_t s : f.unpack_sizes) decoded += std::min(s, kMaxDecoded + 1);
  if (decoded > kMaxDecoded) return 0;

  // The decoder reads a file: the input goes to one in memory.
  const int fd = ::memfd_create("archive", 0);
  if (fd < 0) return 0;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  {
    platform::os::ReadOnlyFile file;
    if (written == size && file.Open(QStringLiteral("/proc/self/fd/%1").arg(fd)))
      DecodeAll(file, std::move(*container));
  }
  ::close(fd);
  return 0;
}
