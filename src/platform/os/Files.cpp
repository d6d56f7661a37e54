/*
 * Carries out file operations with case-insensitive names on a case-sensitive disk. ResolvePath
 * turns each path into the spelling already on disk, and the other functions reach the disk
 * through CurrentDisk() with that native path. AtomicFileWriter writes into a fresh temporary file
 * beside the target and only then renames or links it over the target. It can also hand the file
 * over through Stage, for a caller that renames many files itself. RemoveStaleTempFiles clears
 * what killed runs left under the same prefix, and failures that a return value cannot report are
 * raised as EOSError through RaiseOSError.
 */
#include "platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/Disk.h"
#include "platform/os/FolderNames.h"
#include "platform/rtl/Exception.h"

namespace platform::os {
namespace {

QByteArray Encode(const QString& path) {
  return QFile::encodeName(path);
}

bool EntryExists(const QByteArray& path) {
  struct stat st;
  // Lstat, so a dangling link still counts as an entry.
  return CurrentDisk().Lstat(path, &st) == 0;
}

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so the old mask is put straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(kPathDelim);
  // "a/b" gives "a", "/x" gives "/", and a bare name gives the current folder ".".
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString NameOf(const QString& path) {
  return path.mid(path.lastIndexOf(kPathDelim) + 1);
}

// Opens a file for reading without ever waiting on what is under the name; -1 with errno set
// when it cannot be opened or is no regular file (ENOENT, as a missing one).
int OpenRegularFile(const QByteArray& native, struct stat* st) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type is checked on the
  // opened descriptor, so the entry checked is the one then read.
  const int fd = CurrentDisk().Open(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, st) != 0) {
    error = errno;
  } else if (!S_ISREG(st->st_mode)) {
    error = ENOENT;
  }
  if (error == 0) return fd;
  // The error was kept aside because Close may change errno.
  CurrentDisk().Close(fd);
  errno = error;
  return -1;
}

}  // namespace

// The message reads "what: system text", and the error number travels with the exception.
[[noreturn]] void RaiseOSError(int error, const QString& what) {
  throw rtl::EOSError(
      QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))), error);
}

// Each component is looked up in the folder the ones before it reached, held open, so a path
// costs one lookup a level however deep it goes.
QString ResolvePath(const QString& path) {
  if (path.isEmpty()) return path;
  const QStringList parts = path.split(kPathDelim);
  // When this open fails, or a later folder cannot be entered, the remaining components are kept
  // as written.
  int folder = ::open(path.startsWith(kPathDelim) ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  QString resolved;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (i > 0) resolved += kPathDelim;
    // Empty parts come from a leading or doubled slash and are kept, so "/Data/kova.ini" splits
    // into "", "Data" and "kova.ini" and rejoins with the same slashes.
    if (part.isEmpty() || part == u".") {
      resolved += part;
      continue;
    }
    // Whichever spelling asks, a name gets the same entry: the first that matches.
    QString name = part;
    // ".." is never matched but is still entered, so the components after it are looked up in the
    // parent.
    if (part != u".." && folder >= 0) {
      const QString match = FindEntryIn(folder, part);
      if (!match.isEmpty()) name = match;
    }
    resolved += name;
    // Only the components before the last are opened as folders; the last may be a file or
    // missing.
    if (i + 1 < parts.size() && folder >= 0) {
      const int next = ::openat(folder, Encode(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      folder = next;
    }
  }
  if (folder >= 0) ::close(folder);
  return resolved;
}

FolderWalk::FolderWalk(const QString& folder)
    : path_(ResolvePath(folder)),
      folder_(::open(Encode(path_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FolderWalk::~FolderWalk() {
  if (folder_ >= 0) ::close(folder_);
}

bool FolderWalk::Step(const QString& name, QString* path, struct stat* st) {
  // A missing name still gets a path, spelt as asked, for the caller to create.
  const QString match = folder_ >= 0 ? FindEntryIn(folder_, name) : QString();
  *path = path_ + kPathDelim + (match.isEmpty() ? name : match);
  if (match.isEmpty() ||
      ::fstatat(folder_, Encode(match).constData(), st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  // Only folders are entered, without following links; when entering fails, folder_ becomes -1 and
  // every later Step reports a miss.
  if (S_ISDIR(st->st_mode)) {
    const int next =
        ::openat(folder_, Encode(match).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder_);
    folder_ = next;
    path_ = *path;
  }
  return true;
}

QByteArray NativePath(const QString& path) {
  return Encode(ResolvePath(path));
}

bool FileExists(const QString& path) {
  struct stat st;
  return !path.isEmpty() && CurrentDisk().Stat(NativePath(path), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& path) {
  struct stat st;
  return !path.isEmpty() && CurrentDisk().Stat(NativePath(path), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const QString& path) {
  if (!FileExists(path)) return false;
  return CurrentDisk().Unlink(NativePath(path)) == 0;
}

bool RenameFile(const QString& from, const QString& to) {
  const QByteArray target = NativePath(to);
  // Any entry under the target's name, even a dangling link, refuses the rename.
  if (EntryExists(target)) return false;
  return CurrentDisk().Rename(NativePath(from), target) == 0;
}

bool ForceDirectories(const QString& path) {
  if (path.isEmpty()) return false;
  // Trailing slashes are dropped, but "/" stays as it is.
  QString folder = path;
  while (folder.size() > 1 && folder.endsWith(kPathDelim)) folder.chop(1);
  if (DirectoryExists(folder)) return true;
  const QString parent = FolderOf(folder);
  // Parents are made first, recursively; the parent is resolved only after it exists, so the new
  // folder goes into the spelling already on disk.
  if (parent != folder && parent != u"." && !ForceDirectories(parent)) return false;
  const QByteArray native = Encode(ResolvePath(FolderOf(folder)) + kPathDelim + NameOf(folder));
  // A Mkdir that fails because the folder appeared meanwhile still counts as success.
  return CurrentDisk().Mkdir(native, 0777) == 0 || DirectoryExists(folder);
}

int64_t FileLastWriteNs(const QString& path) {
  struct stat st;
  if (CurrentDisk().Stat(NativePath(path), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int64_t FileSize(const QString& path) {
  struct stat st;
  if (CurrentDisk().Stat(NativePath(path), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

bool LiesWithin(const QString& path, const QString& folder) {
  const auto real = [](const QString& p) {
    char* resolved = ::realpath(NativePath(p).constData(), nullptr);
    QByteArray result = resolved ? QByteArray(resolved) : QByteArray();
    std::free(resolved);
    return result;
  };
  const QByteArray inside = real(path), outer = real(folder);
  if (inside.isEmpty() || outer.isEmpty()) return false;
  // Comparing with a trailing slash keeps "/a/bc" out of "/a/b"; the folder itself does not count
  // as lying within it.
  return outer == "/" || inside.startsWith(outer + '/');
}

bool ReadSmallFile(const QString& path, int64_t limit, QByteArray* bytes) {
  bytes->clear();
  struct stat st;
  const int fd = OpenRegularFile(NativePath(path), &st);
  if (fd < 0) return false;
  int error = 0;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = CurrentDisk().Read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    // Checked before appending, so the buffer never passes the limit: with a limit of 100 and a
    // 150-byte read, EFBIG is set and none of it is kept.
    if (bytes->size() + n > limit) {
      error = EFBIG;
      break;
    }
    bytes->append(buffer, int(n));
  }
  CurrentDisk().Close(fd);
  if (error != 0) {
    bytes->clear();
    errno = error;
    return false;
  }
  return true;
}

QDateTime FileLastWriteTime(const QString& path) {
  const int64_t ns = FileLastWriteNs(path);
  if (ns < 0) return {};
  // Nanoseconds are cut down to whole milliseconds.
  return QDateTime::fromMSecsSinceEpoch(ns / 1000000);
}

bool IsExeName(const QString& name) {
  return name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive);
}

AtomicFileWriter::AtomicFileWriter(const QString& target, mode_t mode)
    : target_(ResolvePath(target)) {
  // The rights applied later are this mode less the umask: 0755 with umask 022 stays 0755, and
  // with umask 077 it becomes 0700.
  if (mode == 0) mode = IsExeName(NameOf(target_)) ? 0755 : 0644;
  const QString folder = FolderOf(target_);
  // The temporary name carries the target's when both fit in a file name; a long target's
  // temporary file goes by the random part alone.
  const qsizetype room = 255 - qsizetype(std::strlen(kTempPrefix)) - 17;
  const QString shown = Encode(NameOf(target_)).size() <= room ? NameOf(target_) : QString();
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const QString name =
        QStringLiteral("%1%2.%3")
            .arg(QLatin1String(kTempPrefix), shown)
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    temp_ = Encode(folder + kPathDelim + name);
    // O_EXCL makes each name unique: a clash draws another random number, up to 100 times, while
    // any other error raises at once.
    fd_ = CurrentDisk().Open(temp_, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd_ < 0 && errno != EEXIST) RaiseOSError(errno, target_);
  }
  if (fd_ < 0) RaiseOSError(EEXIST, target_);
  // The temporary file is private until complete; it takes its final rights just before
  // the rename (the creation mode less the umask, as a plain create would give).
  if (CurrentDisk().Fchmod(fd_, mode & ~CurrentUmask()) != 0) {
    const int error = errno;
    Discard();
    RaiseOSError(error, target_);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) CurrentDisk().Close(fd_);
  // Discard can run more than once: the descriptor and name are cleared, so a later call or the
  // destructor does nothing more.
  fd_ = -1;
  if (!temp_.isEmpty()) CurrentDisk().Unlink(temp_);
  temp_.clear();
}

void AtomicFileWriter::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = CurrentDisk().Write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero bytes is taken as a full disk.
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      Discard();
      RaiseOSError(error, target_);
    }
    p += n;
    size -= size_t(n);
  }
}

void AtomicFileWriter::Flush() {
  if (fd_ < 0) RaiseOSError(EBADF, target_);
  if (CurrentDisk().Fsync(fd_) != 0) {
    const int error = errno;
    Discard();
    RaiseOSError(error, target_);
  }
  flushed_ = true;
}

void AtomicFileWriter::Close() {
  if (!flushed_) Flush();
  const int closed = CurrentDisk().Close(fd_);
  fd_ = -1;
  if (closed != 0) {
    const int error = errno;
    Discard();
    RaiseOSError(error, target_);
  }
  // Dated after closing, through the path; UTIME_OMIT leaves the access time as it is.
  if (mtime_ns_ >= 0) {
    const struct timespec times[2] = {
        {0, UTIME_OMIT}, {time_t(mtime_ns_ / 1000000000), long(mtime_ns_ % 1000000000)}};
    CurrentDisk().SetTimes(temp_, times);
  }
}

StagedFile AtomicFileWriter::Stage() {
  Close();
  StagedFile staged{temp_, Encode(target_)};
  // Clearing temp_ hands the file over, so the destructor's Discard no longer unlinks it.
  temp_.clear();
  return staged;
}

void AtomicFileWriter::Commit(bool flush_folder) {
  Close();
  // Rename replaces the target in one step; link fails with EEXIST when the target exists, so
  // without replace an existing target stays and the temporary name is unlinked afterwards.
  const int moved = replace_ ? CurrentDisk().Rename(temp_, Encode(target_))
                             : CurrentDisk().Link(temp_, Encode(target_));
  if (moved != 0) {
    const int error = errno;
    Discard();
    RaiseOSError(error, target_);
  }
  if (!replace_) CurrentDisk().Unlink(temp_);
  temp_.clear();
  if (flush_folder) SyncDirectory(FolderOf(target_));
}

void CopyFileAtomic(const QString& from, const QString& to, bool fail_if_exists,
                    const TransferProgress& progress) {
  const QByteArray source = NativePath(from);
  // Never waiting on what is under the name: only a regular file is copied.
  struct stat st;
  const int in = OpenRegularFile(source, &st);
  if (in < 0) RaiseOSError(errno, from);
  // Closes the source on every way out, raised errors included.
  struct Closer {
    int fd;
    ~Closer() { CurrentDisk().Close(fd); }
  } closer{in};
  // The copy never gets wider rights than its source, besides running a program.
  mode_t mode = st.st_mode & 0777;
  // Read bits become execute bits: 0644 gives 0755, and 0640 gives 0750.
  if (IsExeName(NameOf(ResolvePath(to)))) mode |= (mode & 0444) >> 2;
  // A source with no rights at all is copied readable by its owner.
  AtomicFileWriter out(to, mode != 0 ? mode : S_IRUSR);
  out.SetReplaceExisting(!fail_if_exists);
  std::vector<char> buffer(256 * 1024);
  int64_t done = 0;
  for (;;) {
    const ssize_t n = CurrentDisk().Read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseOSError(errno, from);
    if (n == 0) break;
    out.Write(buffer.data(), size_t(n));
    done += n;
    if (progress) progress(done, int64_t(st.st_size));
  }
  out.SetModificationTime(int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  out.Commit();
}

void SyncDirectory(const QString& folder) {
  const int fd = CurrentDisk().Open(NativePath(folder), O_RDONLY | O_DIRECTORY);
  // A folder that cannot be opened, or a failed fsync, is passed over silently.
  if (fd < 0) return;
  CurrentDisk().Fsync(fd);
  CurrentDisk().Close(fd);
}

int RemoveStaleTempFiles(const QString& folder) {
  DIR* dir = ::opendir(NativePath(folder).constData());
  if (!dir) return 0;
  // Names are gathered first and removed only after closedir, so the folder is not changed while
  // it is being read.
  std::vector<QByteArray> stale;
  while (dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0)
      stale.push_back(NativePath(folder) + '/' + e->d_name);
  }
  ::closedir(dir);
  int removed = 0;
  // Counts only the removals that succeeded.
  for (const QByteArray& path : stale) removed += CurrentDisk().Unlink(path) == 0;
  return removed;
}

}  // namespace platform::os
