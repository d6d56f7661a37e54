// Many files put in place as one change to a folder, the way a package manager unpacks a
// package: every file is first written whole and flushed under a temporary name beside its
// target, and only then are they all renamed over their targets, after a journal that lets
// the next run finish the renames if this one dies half-way. A crash at any moment leaves,
// once the next run has recovered, either every old file or every new one.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <set>
#include <vector>

#include "platform/os/Files.h"

namespace platform::os {

/// The journal's name in the transaction's root folder.
inline constexpr const char* kJournalName = ".kova-install.journal";

/// One change to the files below `root` (an existing folder). Owns the files staged into it
/// until Commit: destroying it uncommitted removes them, and the folders it made for them.
/// While files are staged in folders other than the root, the journal file lists those
/// folders (without flushing), so that the next run can clear what a killed run left there;
/// the root's own temporary files are cleared by RemoveStaleTempFiles. Not thread-safe.
class FileTransaction {
 public:
  explicit FileTransaction(const QString& root);
  ~FileTransaction();
  FileTransaction(const FileTransaction&) = delete;
  FileTransaction& operator=(const FileTransaction&) = delete;

  /// Makes `folder` (below the root) and its missing parents before a file is staged there,
  /// and remembers it so that a temporary file left there by a killed run is found. False
  /// when the folder cannot be made.
  bool PrepareFolder(const QString& folder);
  /// Takes over a staged file. A later file for the same target (letter case ignored)
  /// replaces the earlier one, as unpacking them in order would.
  void Add(StagedFile file);
  /// After the staged files, `from` is renamed over `to`, when `from` then exists (on disk
  /// or as a staged target). Both are matched ignoring letter case, staged targets first.
  void AddMove(const QString& from, const QString& to);
  size_t StagedCount() const { return staged_.size(); }

  /// Removes every staged file and the folders made for them: the root is as it was.
  void Discard();
  /// Flushes the staging folders, writes and flushes the journal, renames every staged file
  /// over its target and then does the moves in order, flushes the folders and removes the
  /// journal. Raises EOSError when the journal cannot be written: nothing was renamed then,
  /// and the staged files are removed. Returns false when a rename failed: the renames stop
  /// there and the journal stays, for Recover to finish in order.
  bool Commit();

  /// Finishes what a killed run left in `root`: a committed journal is rolled forward (every
  /// rename whose source still exists is done, in order); a journal of a run that was still
  /// staging has the temporary files of its folders removed. The journal goes once done.
  /// Returns whether a journal was found.
  static bool Recover(const QString& root);

 private:
  struct Move {
    QByteArray from;
    QByteArray to;
  };
  QByteArray Relative(const QByteArray& native) const;
  /// The native path of a name given by the caller: a staged target that equals it ignoring
  /// case, else the name resolved on disk.
  QByteArray Resolved(const QString& path) const;
  void NoteFolder(const QByteArray& native);
  void CloseRecord();

  const QString root_;
  const QByteArray native_root_;
  std::vector<StagedFile> staged_;
  QHash<QString, size_t> by_target_;  // folded target -> index in staged_
  std::vector<std::pair<QString, QString>> moves_;
  std::vector<QByteArray> made_folders_;   // made by PrepareFolder, parents first
  std::set<QByteArray> noted_folders_;     // listed in the staging record
  int record_ = -1;           // the journal while staging, open while folders are noted
  bool has_record_ = false;  // the journal file is our staging record
  bool blocked_ = false;     // an unfinished journal of an earlier change is in the way
};

}  // namespace platform::os
