#include "platform/archive/Extraction.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <algorithm>

#include "platform/archive/EntryPath.h"
#include "platform/archive/ParallelReader.h"
#include "platform/archive/ReadAhead.h"
#include "platform/archive/SevenZipContainer.h"
#include "platform/os/FileTransaction.h"
#include "platform/rtl/Exception.h"

namespace platform::archive {
namespace {

// Progress is reported at each entry's end and at least every this many bytes within one.
constexpr int64_t kEventStep = 1 << 20;

QString WantedKey(const QString& name) {
  return NormalEntryName(name).toCaseFolded();
}

QSet<QString> WantedKeys(const QStringList& names) {
  QSet<QString> keys;
  for (const QString& name : names) keys.insert(WantedKey(name));
  return keys;
}

QString WithoutTrailingDelim(QString folder) {
  while (folder.size() > 1 && folder.endsWith(os::kPathDelim)) folder.chop(1);
  return folder.isEmpty() ? QDir::currentPath() : folder;
}

// The rights an unpacked file gets before the umask: the stored ones without set-id and sticky
// bits, and executable when the name says it is a program.
mode_t ModeFor(const EntryInfo& entry, const QString& path) {
  mode_t mode = entry.permissions & 0777;
  if (os::IsExeName(path)) mode |= mode ? 0111 : 0755;
  return mode;
}

}  // namespace

Extraction::Extraction(TSevenZip& owner, const os::ReadOnlyFile& file, int64_t start, bool test)
    : owner_(owner),
      file_(file),
      start_(start),
      test_(test),
      overwrite_(owner.ExtractOptions().testFlag(ExtractOverwrite)),
      no_path_(owner.ExtractOptions().testFlag(ExtractNoPath)),
      staging_(test ? nullptr : owner.Staging()),
      base_(WithoutTrailingDelim(owner.ExtrBaseDir())),
      wanted_(WantedKeys(owner.Files())),
      pending_(staging_ != nullptr) {}

bool Extraction::Selected(const QString& name) const {
  return wanted_.isEmpty() || wanted_.contains(WantedKey(name));
}

bool Extraction::CountWork(int64_t* total) {
  ArchiveReader counter(file_, start_);
  if (counter.Open() != ARCHIVE_OK) return false;
  EntryInfo entry;
  int r, entries = 0;
  *total = 0;
  while ((r = counter.NextEntry(&entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    ++entries;
    if (entry.type != AE_IFDIR && Selected(entry.name)) *total += entry.size;
  }
  // The whole header is read with the first entry: failing there means no 7z archive. A
  // later failure concerns data, which the unpacking pass reports.
  return r == ARCHIVE_EOF || entries > 0;
}

bool Extraction::OpenReader(int64_t* total) {
  const auto selected = [this](const QString& name) { return Selected(name); };
  std::optional<sevenzip::Container> container;
  if (owner_.OwnDecoder()) {
    const os::ReadOnlyFile& file = file_;
    container = sevenzip::ReadContainer(
        [&file](int64_t offset, void* buffer, size_t size) {
          return file.ReadAt(offset, buffer, size);
        },
        file_.Size(), start_);
  }
  if (container && sevenzip::Decodable(*container)) {
    *total = 0;
    for (const sevenzip::File& f : container->files) {
      const EntryInfo entry = EntryInfoOf(f);
      if (entry.type != AE_IFDIR && Selected(entry.name)) *total += entry.size;
    }
    reader_ = std::make_unique<ParallelReader>(file_, std::move(*container),
                                               owner_.DecodingThreads(), selected);
    owner_.used_own_decoder_ = true;
  } else {
    // Anything the own reader does not know (another coder, encryption, a header it cannot
    // trust) is libarchive's, which also gives the results for a damaged archive.
    if (!CountWork(total)) return false;
    reader_ = std::make_unique<ReadAhead>(file_, start_, selected);
  }
  return reader_->Open() == ARCHIVE_OK;
}

int Extraction::Run() {
  int64_t total = 0;
  owner_.used_own_decoder_ = false;
  if (!OpenReader(&total)) return kNotAnArchive;
  if (owner_.OnPreProgress) owner_.OnPreProgress(&owner_, total);
  if (!test_) MakeFolder(base_);
  EntryInfo entry;
  for (;;) {
    const int r = reader_->NextEntry(&entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      Worst(r);
      break;
    }
    if (!Selected(entry.name)) continue;
    if (r == ARCHIVE_WARN) {
      // The stored name could not be decoded: writing it under a guessed name is no option.
      Worst(r);
      reader_->SkipData();
      done_ += entry.size;
      continue;
    }
    if (entry.type == AE_IFDIR) {
      MakeFolder(entry);
    } else if (!UnpackFile(entry)) {
      break;
    }
  }
  if (pending_.Finish() > 0) Worst(ARCHIVE_FAILED);
  if (staging_ && result_ == 0) {
    // Handed over only whole; otherwise the staged files go with pending_.
    for (os::StagedFile& file : pending_.TakeStaged()) staging_->Add(std::move(file));
  }
  return result_;
}

bool Extraction::MakeFolder(const QString& folder) {
  return staging_ ? staging_->PrepareFolder(folder) : os::ForceDirectories(folder);
}

void Extraction::MakeFolder(const EntryInfo& entry) {
  if (test_ || no_path_) return;
  const std::optional<QStringList> steps = SplitEntryName(entry.name);
  if (steps && steps->isEmpty()) return;  // "." names the destination itself
  const std::optional<Placement> place = steps ? PlaceEntry(base_, *steps, true) : std::nullopt;
  if (!place || !MakeFolder(place->path)) Worst(ARCHIVE_FAILED);
}

bool Extraction::UnpackFile(const EntryInfo& entry) {
  QString shown = base_ + os::kPathDelim + NormalEntryName(entry.name);
  std::unique_ptr<os::AtomicFileWriter> writer;
  if (!test_) {
    writer = OpenTarget(entry, &shown);
    if (!writer) {
      // Refused, kept or not writable: its data is passed over, and counts as done.
      const int r = reader_->SkipData();
      if (r < ARCHIVE_WARN) {
        Worst(r);
        return false;
      }
      done_ += entry.size;
      Progress(shown, entry.size);
      return true;
    }
  }
  const Copy outcome = CopyData(writer.get(), shown);
  if (outcome == Copy::kStop) return false;
  // A broken copy is dropped with its writer, which removes the temporary file.
  if (writer && outcome == Copy::kWhole) pending_.Add(std::move(writer), entry.size);
  return true;
}

std::unique_ptr<os::AtomicFileWriter> Extraction::OpenTarget(const EntryInfo& entry,
                                                             QString* shown) {
  std::optional<QStringList> steps = SplitEntryName(entry.name);
  // Links are never made: their targets could point anywhere.
  if (entry.type != AE_IFREG || entry.hard_link || !steps || steps->isEmpty()) {
    Worst(ARCHIVE_FAILED);
    return nullptr;
  }
  if (no_path_) steps = QStringList{steps->last()};
  const std::optional<Placement> place = PlaceEntry(base_, *steps, false);
  if (!place || (owner_.RefusedTarget && owner_.RefusedTarget(place->path))) {
    Worst(ARCHIVE_FAILED);
    return nullptr;
  }
  *shown = place->path;
  if (!overwrite_ && os::FileExists(place->path)) return nullptr;
  // A rename cannot put a file over a folder; staged, that would fail in the middle of the
  // commit, so it fails here, before anything changed.
  if (staging_ && os::DirectoryExists(place->path)) {
    Worst(ARCHIVE_FAILED);
    return nullptr;
  }
  try {
    if (!MakeFolder(place->folder)) {
      Worst(ARCHIVE_FAILED);
      return nullptr;
    }
    auto writer = std::make_unique<os::AtomicFileWriter>(place->path, ModeFor(entry, place->path));
    if (entry.mtime_ns >= 0) writer->SetModificationTime(entry.mtime_ns);
    return writer;
  } catch (const rtl::EOSError&) {
    Worst(ARCHIVE_FAILED);
    return nullptr;
  }
}

Extraction::Copy Extraction::CopyData(os::AtomicFileWriter* writer, const QString& shown) {
  int64_t entry_done = 0;
  Copy outcome = Copy::kWhole;
  for (;;) {
    const void* data = nullptr;
    size_t n = 0;
    const int r = reader_->ReadBlock(&data, &n);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      Worst(r);
      return Copy::kStop;
    }
    if (writer && outcome == Copy::kWhole && n > 0) {
      try {
        writer->Write(data, n);
      } catch (const rtl::EOSError&) {
        outcome = Copy::kBroken;
        Worst(ARCHIVE_FAILED);
        // Staged, the archive is taken whole or not at all: nothing more is worth unpacking
        // (a full disk would otherwise go on decompressing to the end).
        if (staging_) return Copy::kStop;
      }
    }
    if (r == ARCHIVE_WARN) {
      outcome = Copy::kBroken;  // a CRC mismatch: the data is not what was stored
      Worst(r);
    }
    entry_done += int64_t(n);
    done_ += int64_t(n);
    if (done_ - last_event_ >= kEventStep) Progress(shown, entry_done);
  }
  Progress(shown, entry_done);
  return outcome;
}

void Extraction::Progress(const QString& shown, int64_t entry_done) {
  last_event_ = done_;
  if (owner_.OnProgress) owner_.OnProgress(&owner_, shown, done_, entry_done);
}

void Extraction::Worst(int status) {
  result_ = std::min(result_, status);
}

}  // namespace platform::archive
