// Where an archive entry may be written. Entry names come from outside: one that would leave
// the destination folder (an absolute path, a drive, a ".." step, a path through an existing
// symbolic link) is refused, and the entry is skipped by the caller.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform::archive {

/// Splits a stored name into its steps. Both '/' and '\' separate steps, as on the
/// workstations the archives are made for; empty and "." steps are dropped. Empty when the
/// name is absolute ("/x", "\\server\x", "C:\x", "C:x"), has a ".." step, a control
/// character, or a step longer than a file name can be.
std::optional<QStringList> SplitEntryName(const QString& name);

/// The stored name with its steps joined by '/' (for comparing with a list of wanted names,
/// ignoring case); empty when SplitEntryName refuses it.
QString NormalEntryName(const QString& name);

/// The place of an entry below a destination folder.
struct Placement {
  QString folder;  ///< the folder that holds the entry (existing steps as found on disk)
  QString path;    ///< folder + '/' + the entry's last step
};

/// Places `steps` below `base` (an existing folder, no trailing separator). Each step that
/// exists is taken as found ignoring letter case. Every step that leads to the entry must be
/// a real folder when it exists: a symbolic link or a file there makes the result empty, so
/// nothing can land outside `base`. The last step is the entry itself: for a file entry
/// whatever stands there is replaced by a rename, never written through; for a folder entry
/// (`folder_entry`) it must be a real folder too. A path longer than the system takes is
/// refused before anything is looked at.
std::optional<Placement> PlaceEntry(const QString& base, const QStringList& steps,
                                    bool folder_entry);

}  // namespace platform::archive
