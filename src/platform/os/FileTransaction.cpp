#include "platform/os/FileTransaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <cerrno>
#include <set>

#include "platform/os/Disk.h"
#include "platform/rtl/Exception.h"

namespace platform::os {
namespace {

// The journal's first line says what it records: the folders of a change still being staged
// (written without flushing, only to find leftovers), or the renames of a committed change
// (written whole and flushed before the first rename, and ended by "end").
const QByteArray kStagingHeader = "kova-install staging";
const QByteArray kCommitHeader = "kova-install commit";
const QByteArray kEnd = "end";

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

bool Exists(const QByteArray& path) {
  struct stat st;
  return CurrentDisk().Lstat(path, &st) == 0;
}

void SyncFolder(const QByteArray& folder) {
  const int fd = CurrentDisk().Open(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  CurrentDisk().Fsync(fd);
  CurrentDisk().Close(fd);
}

QByteArray Encoded(const QByteArray& relative) {
  return relative.toPercentEncoding("/");
}

// A relative path read back from a journal; empty when it could leave the root.
QByteArray Decoded(const QByteArray& field) {
  const QByteArray path = QByteArray::fromPercentEncoding(field);
  if (path.isEmpty() || path.startsWith('/') || path.contains('\0')) return {};
  for (const QByteArray& step : path.split('/'))
    if (step == "..") return {};
  return path;
}

bool ReadWhole(const QByteArray& path, QByteArray* text) {
  const int fd = CurrentDisk().Open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = CurrentDisk().Read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text->append(buffer, n);
  }
  CurrentDisk().Close(fd);
  return true;
}

}  // namespace

FileTransaction::FileTransaction(const QString& root)
    : root_(root.endsWith(kPathDelim) && root.size() > 1 ? root.chopped(1) : root),
      native_root_(NativePath(root_)) {
  // A journal that an earlier change of this run could not finish is finished first; while
  // it stays, no other change may start, since its journal would take that one's place.
  if (Exists(native_root_ + '/' + kJournalName)) Recover(root_);
  blocked_ = Exists(native_root_ + '/' + kJournalName);
}

FileTransaction::~FileTransaction() {
  Discard();
}

QByteArray FileTransaction::Relative(const QByteArray& native) const {
  const QByteArray prefix = native_root_ + '/';
  if (!native.startsWith(prefix) || native.size() == prefix.size())
    RaiseOSError(EXDEV, QFile::decodeName(native));
  return native.mid(prefix.size());
}

bool FileTransaction::PrepareFolder(const QString& folder) {
  if (blocked_) return false;
  const QByteArray wanted = NativePath(folder);
  if (wanted != native_root_ && !wanted.startsWith(native_root_ + '/')) return false;
  std::vector<QByteArray> missing;
  for (QString f = folder; !f.isEmpty() && !DirectoryExists(f);) {
    missing.push_back(NativePath(f));
    const qsizetype slash = f.lastIndexOf(kPathDelim);
    f = slash <= 0 ? QString() : f.left(slash);
  }
  if (!ForceDirectories(folder)) return false;
  made_folders_.insert(made_folders_.end(), missing.rbegin(), missing.rend());
  const QByteArray native = NativePath(folder);
  if (native != native_root_) NoteFolder(native);
  return true;
}

void FileTransaction::NoteFolder(const QByteArray& native) {
  if (!noted_folders_.insert(native).second) return;
  // The record only helps the next run find leftovers; not being able to write it changes
  // nothing else.
  if (record_ < 0) {
    record_ = CurrentDisk().Open(native_root_ + '/' + kJournalName,
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record_ < 0) return;
    has_record_ = true;
    const QByteArray header = kStagingHeader + '\n';
    CurrentDisk().Write(record_, header.constData(), size_t(header.size()));
  }
  const QByteArray line = "folder " + Encoded(Relative(native)) + '\n';
  CurrentDisk().Write(record_, line.constData(), size_t(line.size()));
}

void FileTransaction::CloseRecord() {
  if (record_ >= 0) CurrentDisk().Close(record_);
  record_ = -1;
}

void FileTransaction::Add(StagedFile file) {
  const QString key = QFile::decodeName(file.target).toCaseFolded();
  const auto found = by_target_.constFind(key);
  if (found == by_target_.constEnd()) {
    by_target_.insert(key, staged_.size());
    staged_.push_back(std::move(file));
    return;
  }
  StagedFile& earlier = staged_[*found];
  CurrentDisk().Unlink(earlier.temp);
  earlier.temp = std::move(file.temp);
}

void FileTransaction::AddMove(const QString& from, const QString& to) {
  moves_.emplace_back(from, to);
}

QByteArray FileTransaction::Resolved(const QString& path) const {
  const auto found = by_target_.constFind(path.toCaseFolded());
  return found != by_target_.constEnd() ? staged_[*found].target : NativePath(path);
}

void FileTransaction::Discard() {
  CloseRecord();
  for (const StagedFile& file : staged_) CurrentDisk().Unlink(file.temp);
  staged_.clear();
  by_target_.clear();
  moves_.clear();
  // Only the folders that are empty again go; rmdir refuses the others.
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder)
    CurrentDisk().Rmdir(*folder);
  made_folders_.clear();
  if (has_record_) CurrentDisk().Unlink(native_root_ + '/' + kJournalName);
  has_record_ = false;
  noted_folders_.clear();
}

bool FileTransaction::Commit() {
  CloseRecord();
  std::vector<Move> moves;
  std::set<QByteArray> staging_folders;
  try {
    if (blocked_) RaiseOSError(EBUSY, root_ + kPathDelim + QLatin1String(kJournalName));
    for (const StagedFile& file : staged_) {
      moves.push_back({file.temp, file.target});
      staging_folders.insert(FolderOf(file.temp));
    }
    for (const auto& [from, to] : moves_) {
      const QByteArray source = Resolved(from);
      if (by_target_.contains(from.toCaseFolded()) || Exists(source))
        moves.push_back({source, Resolved(to)});
    }
    // The staged files' data was flushed as they were written; their names must be on the
    // disk too before a journal can promise them.
    for (const QByteArray& folder : staging_folders) SyncFolder(folder);
    QByteArray journal = kCommitHeader + '\n';
    for (const Move& move : moves)
      journal += "move " + Encoded(Relative(move.from)) + ' ' + Encoded(Relative(move.to)) + '\n';
    journal += kEnd + '\n';
    AtomicFileWriter writer(root_ + kPathDelim + QLatin1String(kJournalName));
    writer.Write(journal);
    writer.Commit();
  } catch (const rtl::EOSError&) {
    Discard();
    throw;
  }

  // From here on the change is decided: the next run finishes it if this one cannot.
  staged_.clear();
  by_target_.clear();
  moves_.clear();
  made_folders_.clear();
  noted_folders_.clear();
  has_record_ = false;
  // The renames that are done must always be the journal's first ones, since a later move
  // may replace what an earlier one put in place: the first failure stops them.
  bool all_done = true;
  std::set<QByteArray> target_folders;
  for (const Move& move : moves) {
    target_folders.insert(FolderOf(move.to));
    if (CurrentDisk().Rename(move.from, move.to) != 0) {
      all_done = false;
      break;
    }
  }
  for (const QByteArray& folder : target_folders) SyncFolder(folder);
  if (!all_done) return false;
  CurrentDisk().Unlink(native_root_ + '/' + kJournalName);
  SyncFolder(native_root_);
  return true;
}

bool FileTransaction::Recover(const QString& root) {
  const QByteArray native_root = NativePath(root.endsWith(kPathDelim) ? root.chopped(1) : root);
  const QByteArray journal_path = native_root + '/' + kJournalName;
  QByteArray text;
  if (!ReadWhole(journal_path, &text)) return false;
  QList<QByteArray> lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

  const bool committed =
      lines.size() >= 2 && lines.first() == kCommitHeader && lines.last() == kEnd;
  bool all_done = true;
  std::set<QByteArray> touched;
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (committed && fields.size() == 3 && fields[0] == "move") {
      const QByteArray from = Decoded(fields[1]), to = Decoded(fields[2]);
      if (from.isEmpty() || to.isEmpty()) continue;
      const QByteArray source = native_root + '/' + from;
      // A source that is gone was renamed before the run died.
      if (!Exists(source)) continue;
      touched.insert(FolderOf(native_root + '/' + to));
      if (CurrentDisk().Rename(source, native_root + '/' + to) != 0) {
        all_done = false;
        break;
      }
    } else if (!committed && fields.size() == 2 && fields[0] == "folder") {
      const QByteArray folder = Decoded(fields[1]);
      if (!folder.isEmpty()) RemoveStaleTempFiles(QFile::decodeName(native_root + '/' + folder));
    }
  }
  for (const QByteArray& folder : touched) SyncFolder(folder);
  if (!all_done) return true;
  CurrentDisk().Unlink(journal_path);
  SyncFolder(native_root);
  return true;
}

}  // namespace platform::os
