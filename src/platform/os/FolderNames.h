// Finds the entry of a folder that equals a name ignoring letter case, without reading the
// folder at every call. A folder's names are kept while its time stamps stay as they were
// when it was read, as long as it had been still for a while by then; a folder changed lately
// is read again at every call, since a change in the same tick of the clock would not show in
// its stamps. While a KeepFolderNames lives (an unpacking, which holds the update lock), the
// names of every folder read are kept, and the changes this process makes through the Disk
// update them, so writing many files into one folder does not read it once per file.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::os {

/// The entry of `folder` ("" for the current folder) that equals `name` ignoring case, the
/// first in byte order of the encoded names when several do; empty when none does or the
/// folder cannot be read.
QString FindEntryIgnoringCase(const QString& folder, const QString& name);

/// The same for the folder open as `folder` (a descriptor, O_PATH will do).
QString FindEntryIn(int folder, const QString& name);

/// The Disk tells of each entry it has made (`exists` true) or removed, by its native path.
void NoteFolderChange(const QByteArray& entry, bool exists);

/// For its life, folders read are kept even when they changed lately. Changes made then by
/// other processes in the same tick as a reading can go unseen until the folder changes again.
class KeepFolderNames {
 public:
  KeepFolderNames();
  ~KeepFolderNames();
  KeepFolderNames(const KeepFolderNames&) = delete;
  KeepFolderNames& operator=(const KeepFolderNames&) = delete;
};

}  // namespace platform::os
