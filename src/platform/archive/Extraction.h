// One run of TSevenZip::Extract: a first pass over the archive's headers counts the work, a
// second unpacks the entries and reports progress.
#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/EntrySource.h"
#include "platform/archive/PendingFiles.h"
#include "platform/archive/SevenZip.h"

namespace platform::archive {

class Extraction {
 public:
  /// `file` holds the archive, whose 7z data begins at `start`.
  Extraction(TSevenZip& owner, const os::ReadOnlyFile& file, int64_t start, bool test);
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  /// The result TSevenZip::Extract returns.
  int Run();

 private:
  bool Selected(const QString& name) const;
  /// The data bytes of the selected entries; false when the headers cannot be read at all.
  bool CountWork(int64_t* total);
  /// Chooses the reader: the own one on several threads when it knows the archive's container
  /// and every coder, libarchive otherwise. False when the archive cannot be opened at all.
  bool OpenReader(int64_t* total);
  /// False when nothing more can be read.
  bool UnpackFile(const EntryInfo& entry);
  void MakeFolder(const EntryInfo& entry);
  /// Makes a folder entries go to; when staging, the transaction makes and remembers it.
  bool MakeFolder(const QString& folder);
  /// Opens the file an entry is written to; null when it is refused, kept or cannot be made.
  std::unique_ptr<os::AtomicFileWriter> OpenTarget(const EntryInfo& entry, QString* shown);
  enum class Copy { kWhole, kBroken, kStop };
  /// Reads the current entry's data into `writer` (none when only testing). kBroken when
  /// the data failed its check or could not be written; kStop when nothing more can be read.
  Copy CopyData(os::AtomicFileWriter* writer, const QString& shown);
  void Progress(const QString& shown, int64_t entry_done);
  void Worst(int status);

  TSevenZip& owner_;
  const os::ReadOnlyFile& file_;
  const int64_t start_;
  const bool test_;
  const bool overwrite_;
  const bool no_path_;
  os::FileTransaction* const staging_;
  QString base_;
  const QSet<QString> wanted_;  // read by the reading thread too: set before it starts
  std::unique_ptr<EntrySource> reader_;
  PendingFiles pending_;
  int result_ = 0;
  int64_t done_ = 0;
  int64_t last_event_ = -1;
};

}  // namespace platform::archive
