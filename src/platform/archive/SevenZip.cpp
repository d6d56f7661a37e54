#include "platform/archive/SevenZip.h"

#include <archive.h>

#include <algorithm>
#include <thread>

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveStart.h"
#include "platform/archive/Extraction.h"
#include "platform/os/Files.h"
#include "platform/os/ReadOnlyFile.h"
#include "platform/rtl/Exception.h"

namespace platform::archive {

const QString kLoadFailureMessage = QStringLiteral(
    "Could not load CreateObject function from 7za.dll\r\nPerhaps 7za.dll not found");

namespace {

// Whether the libarchive in use can read 7z at all; a build without it refuses the format.
bool SevenZipReadable() {
  struct archive* probe = archive_read_new();
  if (!probe) return false;
  const int r = CurrentFormatSupport()(probe);
  archive_read_free(probe);
  return r == ARCHIVE_OK;
}

}  // namespace

QString ExtractResultText(int result) {
  if (result == 0) return QString();
  if (result == kNotAnArchive) return QStringLiteral("não é um arquivo 7z legível");
  if (result == ARCHIVE_WARN)
    return QStringLiteral("um arquivo não confere com o CRC gravado ou tem nome ilegível");
  if (result == ARCHIVE_FAILED)
    return QStringLiteral("um arquivo foi recusado ou não pôde ser gravado");
  return QStringLiteral("os dados do arquivo estão danificados");
}

TSevenZip::TSevenZip(rtl::TComponent* owner) : rtl::TComponent(owner) {
  if (!SevenZipReadable()) throw rtl::Exception(kLoadFailureMessage);
}

TSevenZip::~TSevenZip() = default;

void TSevenZip::SetExtrBaseDir(const QString& folder) {
  extr_base_dir_ = folder;
  if (!extr_base_dir_.isEmpty() && !extr_base_dir_.endsWith(os::kPathDelim))
    extr_base_dir_ += os::kPathDelim;
}

int TSevenZip::DecodingThreads() const {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  return max_threads_ > 0 ? std::min(max_threads_, cores) : cores;
}

int TSevenZip::Extract(bool TestArchive) {
  os::ReadOnlyFile file;
  if (!file.Open(sz_file_name_)) return kNotAnArchive;
  // A program is read only from the archive after its stub; any other name must be a 7z
  // archive from its first byte.
  const int64_t start = FindArchiveStart(file, os::IsExeName(sz_file_name_));
  if (start < 0) return kNotAnArchive;
  Extraction run(*this, file, start, TestArchive);
  return run.Run();
}

}  // namespace platform::archive
