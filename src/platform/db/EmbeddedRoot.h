// The embedded engine's root folder. Firebird 3's embedded engine runs, by default, in a mode
// that opens a database file for one process only; users of one terminal server in local
// mode run one updater each against the same file. The mode is chosen per process, from the
// firebird.conf of the engine's root folder, so before the client library is first used the
// process points FIREBIRD at a root of its own: its firebird.conf sets SuperClassic mode
// (shared file access between processes) and includes the installed firebird.conf; every
// other entry is a link to the installed root's, except the character-set libraries, which
// the engine loads only from their real path (hard links or copies of the installed ones).
#pragma once

#include <QString>

namespace platform::db {

/// Sets FIREBIRD to the shared root (made or repaired under the user's cache folder, else
/// under a private folder in /tmp) unless FIREBIRD is already set, in which case the user's
/// root stands. When no root can be made FIREBIRD stays unset and the engine keeps its
/// default mode. Called once, by FirebirdMaster(), before the client library is used.
void PrepareSharedEmbeddedRoot();

/// The root this process set FIREBIRD to; empty when it set none.
QString SharedEmbeddedRoot();

/// The installed engine root the shared root links to.
QString InstalledFirebirdRoot();

/// Makes, or repairs, the shared root for `installed` inside `parent` and returns its path.
/// Several processes may do so at once: every entry is replaced by an atomic rename.
/// Raises EOSError when the folder or an entry cannot be made.
QString MakeSharedEmbeddedRoot(const QString& parent, const QString& installed);

}  // namespace platform::db
