// File operations with the name semantics of the workstations this suite came from: a name
// in a folder is found whatever its letter case (KOVA.INI, Kova.ini and kova.ini are one
// file), new files are created under the name given, and no file is ever written in place.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace platform::os {

/// The native separator of this workstation.
inline constexpr char16_t kPathDelim = u'/';

/// Resolves a path against the disk ignoring letter case: each component is replaced by the
/// folder's entry that equals it ignoring case, the first in byte order when several do, even
/// when one is spelt as asked; so every spelling of a name reaches the same file. Components
/// with no match stay as written, so the result names the file to create when nothing matches.
QString ResolvePath(const QString& path);

/// Goes down a folder tree a name at a time, each found ignoring case in the folder reached
/// so far and held open, so a deep path costs one lookup a level.
class FolderWalk {
 public:
  explicit FolderWalk(const QString& folder);  ///< starts in ResolvePath(folder)
  ~FolderWalk();
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  const QString& path() const { return path_; }  ///< the folder reached
  /// Finds `name` in the folder reached: `path` is its resolved path (as asked when missing)
  /// and `st` what it is, links not followed. A folder found is entered. False when missing.
  bool Step(const QString& name, QString* path, struct stat* st);

 private:
  QString path_;
  int folder_;
};

/// Encoded native path of ResolvePath(path), ready for Disk calls.
QByteArray NativePath(const QString& path);

bool FileExists(const QString& path);       ///< an existing non-folder entry (links followed)
bool DirectoryExists(const QString& path);  ///< an existing folder (links followed)
bool DeleteFile(const QString& path);       ///< true when a file was removed
/// Renames without overwriting: false when the target exists or the rename fails.
bool RenameFile(const QString& from, const QString& to);
/// Creates the folder and all missing parents; true when the folder exists afterwards.
bool ForceDirectories(const QString& path);

/// Last write time of a file; invalid when the file does not exist.
QDateTime FileLastWriteTime(const QString& path);
/// Last write time in nanoseconds since the epoch; -1 when the file does not exist.
int64_t FileLastWriteNs(const QString& path);
/// True when `path`, all links followed, lies in `folder` (its links followed too) or below.
bool LiesWithin(const QString& path, const QString& folder);

/// Size in bytes of a file; -1 when the file does not exist.
int64_t FileSize(const QString& path);

/// Reads a whole regular file of at most `limit` bytes, never waiting on what is under the
/// name (a FIFO or a device is refused before anything is read). False with errno set
/// otherwise: ENOENT also for anything but a regular file, EFBIG for a file over the limit.
bool ReadSmallFile(const QString& path, int64_t limit, QByteArray* bytes);

/// Files whose name ends in ".exe", in any letter case, are made executable when written.
bool IsExeName(const QString& name);

/// A file written whole and flushed under a temporary name beside its target, waiting to be
/// renamed over it. Both paths are native and already resolved.
struct StagedFile {
  QByteArray temp;
  QByteArray target;
};

/// Writes a file whole or not at all: the bytes go to a unique temporary file in the target's
/// folder, which Commit() flushes to disk and renames over the target (then flushes the
/// folder). Until Commit() the target is untouched; destroying the writer uncommitted removes
/// the temporary file. Failures raise EOSError naming the target. Not thread-safe.
class AtomicFileWriter {
 public:
  /// Opens the temporary file beside `target` (resolved ignoring case). `mode` is the file's
  /// permission before the umask; 0 chooses 0644, or 0755 for an ".exe" name.
  explicit AtomicFileWriter(const QString& target, mode_t mode = 0);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const void* data, size_t size);
  void Write(const QByteArray& bytes) { Write(bytes.constData(), size_t(bytes.size())); }
  /// Sets the modification time the file will carry (nanoseconds since the epoch).
  void SetModificationTime(int64_t ns) { mtime_ns_ = ns; }
  /// When false, Commit() fails with EEXIST instead of replacing an existing target.
  void SetReplaceExisting(bool replace) { replace_ = replace; }
  /// Flushes the data, renames it over the target and flushes the folder.
  void Commit(bool flush_folder = true);
  /// Flushes the data now without renaming; lets a caller flush many files before renaming.
  void Flush();
  /// Flushes and closes the file and hands it over without renaming it: from here on the
  /// caller owns the temporary file (the writer no longer removes it).
  StagedFile Stage();
  /// The resolved path the file will have.
  const QString& Target() const { return target_; }

 private:
  /// Flushes, closes and dates the temporary file; raises (and discards it) on failure.
  void Close();
  void Discard();
  QString target_;
  QByteArray temp_;
  int fd_ = -1;
  bool flushed_ = false;
  int64_t mtime_ns_ = -1;
  bool replace_ = true;
};

/// Told the bytes moved so far and the whole size (-1 when unknown) as a transfer goes on.
using TransferProgress = std::function<void(int64_t done, int64_t total)>;

/// Copies a file whole through a fixed-size buffer with AtomicFileWriter, keeping the source's
/// modification time. Raises EOSError when the source cannot be read or the target written;
/// the previous target stays in place then. With fail_if_exists an existing target is kept
/// and the copy fails with EEXIST. `progress`, when given, is called after each buffer written
/// with the bytes copied so far and the source's size.
void CopyFileAtomic(const QString& from, const QString& to, bool fail_if_exists = false,
                    const TransferProgress& progress = {});

/// Flushes a folder's entries (after renames into it).
void SyncDirectory(const QString& folder);

/// The prefix of the temporary files that AtomicFileWriter leaves when killed.
inline constexpr const char* kTempPrefix = ".kova-tmp-";
/// Removes temporary files left in the folder by a killed run; returns how many.
int RemoveStaleTempFiles(const QString& folder);

/// Raises EOSError for the errno value, with the system's text and the path concerned.
[[noreturn]] void RaiseOSError(int error, const QString& what);

}  // namespace platform::os
