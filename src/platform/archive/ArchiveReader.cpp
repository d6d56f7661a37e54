/*
 * Drives libarchive's 7z reader over the part of a read-only file that begins at start_, feeding
 * it through three callbacks that reach the reader via the callback data pointer. Open must run
 * first; then NextEntry, with ReadBlock or SkipData for each entry, until it answers ARCHIVE_EOF.
 * Fill, Seek and Skip share position_, counted from start_, so libarchive never sees the bytes
 * before the archive. Open and NextEntry run under a UTF-8 character type so names come out as
 * UTF-8.
 */
#include "platform/archive/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>

namespace platform::archive {
namespace {

FormatSupport format_support = nullptr;

// libarchive turns the UTF-16 names of 7z into the thread's locale charset; under a plain "C"
// locale every accented name would come out mangled. The reader therefore works under a UTF-8
// character type on its own thread, and leaves the process locale alone.
class Utf8Names {
 public:
  Utf8Names() {
    // Made once per process and kept. When it cannot be made, the thread's locale is left
    // unchanged and the destructor restores nothing.
    static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8) previous_ = ::uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_) ::uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = locale_t(0);
};

la_ssize_t ReadCallback(struct archive*, void* self, const void** data) {
  return static_cast<ArchiveReader*>(self)->Fill(data);
}
la_int64_t SeekCallback(struct archive*, void* self, la_int64_t offset, int whence) {
  return static_cast<ArchiveReader*>(self)->Seek(offset, whence);
}
la_int64_t SkipCallback(struct archive*, void* self, la_int64_t request) {
  return static_cast<ArchiveReader*>(self)->Skip(request);
}

constexpr size_t kReadBufferSize = 1 << 20;

}  // namespace

FormatSupport CurrentFormatSupport() {
  return format_support ? format_support : &archive_read_support_format_7zip;
}

void SetFormatSupportForTesting(FormatSupport support) {
  format_support = support;
}

ArchiveReader::ArchiveReader(const os::ReadOnlyFile& file, int64_t start)
    : file_(file), start_(start), buffer_(kReadBufferSize) {}

ArchiveReader::~ArchiveReader() {
  if (archive_) archive_read_free(archive_);
}

int ArchiveReader::Open() {
  Utf8Names names;
  archive_ = archive_read_new();
  if (!archive_) return ARCHIVE_FATAL;
  int r = CurrentFormatSupport()(archive_);
  // A failed or fatal registration status is passed on as is; any other status that is not OK,
  // such as a warning, is treated as fatal.
  if (r != ARCHIVE_OK) return r < ARCHIVE_WARN ? r : ARCHIVE_FATAL;
  archive_read_set_read_callback(archive_, &ReadCallback);
  archive_read_set_seek_callback(archive_, &SeekCallback);
  archive_read_set_skip_callback(archive_, &SkipCallback);
  archive_read_set_callback_data(archive_, this);
  return archive_read_open1(archive_);
}

int ArchiveReader::NextEntry(EntryInfo* info) {
  Utf8Names names;
  struct archive_entry* entry = nullptr;
  const int r = archive_read_next_header(archive_, &entry);
  // On a failure or at the end of the archive, info is left untouched; a warning still fills it.
  if (r < ARCHIVE_WARN || r == ARCHIVE_EOF) return r;
  const char* name = archive_entry_pathname(entry);
  info->name = QString::fromUtf8(name ? name : "");
  info->size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
  info->type = archive_entry_filetype(entry);
  info->permissions = archive_entry_perm(entry);
  info->hard_link = archive_entry_hardlink(entry) != nullptr;
  // Seconds are scaled to nanoseconds and the nanosecond part is added: 5 s and 250 ns give
  // 5000000250.
  info->mtime_ns =
      archive_entry_mtime_is_set(entry)
          ? int64_t(archive_entry_mtime(entry)) * 1000000000 + archive_entry_mtime_nsec(entry)
          : -1;
  return r;
}

int ArchiveReader::ReadBlock(const void** data, size_t* size) {
  la_int64_t offset = 0;
  return archive_read_data_block(archive_, data, size, &offset);
}

int ArchiveReader::SkipData() {
  return archive_read_data_skip(archive_);
}

QString ArchiveReader::ErrorString() const {
  const char* text = archive_ ? archive_error_string(archive_) : nullptr;
  return QString::fromUtf8(text ? text : "");
}

ssize_t ArchiveReader::Fill(const void** data) {
  const int64_t view_size = file_.Size() - start_;
  // The read is capped by the buffer and by what is left of the view. With 300 bytes left it asks
  // for 300; at or past the end it asks for 0, which libarchive takes as the end of the data.
  const size_t want =
      size_t(std::clamp<int64_t>(view_size - position_, 0, int64_t(buffer_.size())));
  *data = buffer_.data();
  if (want == 0) return 0;
  const ssize_t n = file_.ReadAt(start_ + position_, buffer_.data(), want);
  if (n < 0) {
    archive_set_error(archive_, errno, "Read error");
    return -1;
  }
  position_ += n;
  return n;
}

int64_t ArchiveReader::Seek(int64_t offset, int whence) {
  const int64_t view_size = file_.Size() - start_;
  int64_t target = offset;
  if (whence == SEEK_CUR) target += position_;
  if (whence == SEEK_END) target += view_size;
  // A target beyond the view's end is accepted, and Fill then reads nothing from there.
  if (target < 0) return ARCHIVE_FATAL;
  position_ = target;
  return position_;
}

int64_t ArchiveReader::Skip(int64_t request) {
  const int64_t view_size = file_.Size() - start_;
  // Never moves backwards or past the end of the view, and reports the bytes actually skipped, so
  // a negative request skips 0.
  const int64_t step = std::clamp<int64_t>(request, 0, std::max<int64_t>(view_size - position_, 0));
  position_ += step;
  return step;
}

}  // namespace platform::archive
