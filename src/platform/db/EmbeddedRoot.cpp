/*
 * Builds a root folder for the embedded engine and points FIREBIRD at it. The root's firebird.conf
 * sets SuperClassic mode and includes the installed one. Every other entry links to the installed
 * root's entry, except the character-set libraries, which are hard links or copies. The folder is
 * named by a hash of what it holds. Each entry is made under a temporary name carrying the process
 * id, then renamed over its target, so processes preparing the same root at once each see a whole
 * entry. PrepareSharedEmbeddedRoot tries the cache folder, then a private /tmp folder, and records
 * the root it chose.
 */
#include "platform/db/EmbeddedRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"

namespace platform::db {
namespace {

namespace fs = std::filesystem;

// Empty until PrepareSharedEmbeddedRoot succeeds; SharedEmbeddedRoot only reads it.
QString& RootSet() {
  static QString root;
  return root;
}

// The text feeds the hash that names the root and is compared byte for byte with the root's
// firebird.conf, so any change to it gives a new root folder.
QByteArray ConfText(const QString& installed) {
  // The first entry for a key wins, so the mode comes before the installed settings.
  return QByteArrayLiteral(
             "# Made by the updater: the embedded engine shares database files with other\n"
             "# processes; every other setting is the installed one.\n"
             "ServerMode = SuperClassic\n"
             "include ") +
         (installed + QStringLiteral("/firebird.conf\n")).toUtf8();
}

fs::path Native(const QString& path) {
  return fs::path(path.toStdString());
}

void LinkEntry(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  // A link that already points at the target is left alone; otherwise the new link replaces the
  // old entry in a single rename, and failures throw filesystem_error.
  if (fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == target) return;
  const fs::path temp =
      link.parent_path() / (".link-" + link.filename().string() + "-" + std::to_string(::getpid()));
  fs::remove(temp, ec);
  fs::create_symlink(target, temp);
  fs::rename(temp, link);
}

bool IsLibrary(const fs::path& p) {
  // Any name containing ".so" counts, so versioned names with a suffix after ".so" are libraries
  // too, but only for regular files.
  return p.filename().string().find(".so") != std::string::npos && fs::is_regular_file(p);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  const bool same_inode = a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // A copy counts as the same file when its size and modification second match, which is why
  // PlaceLibrary stamps a copy with the source's write time.
  const bool same_copy = a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec;
  return same_inode || same_copy;
}

// The engine takes a character-set library only when the path it loads it from is the
// library's real path, so such a library cannot be a symbolic link: it gets a hard link,
// or a copy when the installed root lies on another file system.
void PlaceLibrary(const fs::path& source, const fs::path& target) {
  struct stat s {
  }, t{};
  if (::stat(source.c_str(), &s) != 0)
    throw fs::filesystem_error("stat", source, std::error_code(errno, std::generic_category()));
  // lstat, so a symbolic link at the target never passes as already placed and gets replaced.
  if (::lstat(target.c_str(), &t) == 0 && S_ISREG(t.st_mode) && SameFile(s, t)) return;
  const fs::path temp = target.parent_path() /
                        (".lib-" + target.filename().string() + "-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove(temp, ec);
  fs::create_hard_link(source, temp, ec);
  // Hard links fail across file systems; the error code sends that case to a copy.
  if (ec) {
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
    fs::last_write_time(temp, fs::last_write_time(source));
  }
  fs::rename(temp, target);
}

void PlaceFolderOfLibraries(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  // A symbolic link here would lead into the installed folder, so it is removed and a real folder
  // made in its place.
  if (fs::is_symlink(target, ec)) fs::remove(target);
  fs::create_directories(target);
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    const fs::path to = target / entry.path().filename();
    if (IsLibrary(entry.path()))
      PlaceLibrary(entry.path(), to);
    else
      LinkEntry(entry.path(), to);
  }
}

// What the root is made of: its firebird.conf and the identity of the libraries it holds,
// so that an upgraded engine gets a root of its own.
QByteArray RootIdentity(const QString& installed, const QByteArray& conf) {
  QByteArray identity = conf;
  std::error_code ec;
  // Without an intl folder the error code ends the loop quietly and the identity is the conf text
  // alone.
  for (const fs::directory_entry& entry : fs::directory_iterator(Native(installed) / "intl", ec)) {
    struct stat s {};
    if (!IsLibrary(entry.path()) || ::stat(entry.path().c_str(), &s) != 0) continue;
    identity += QByteArray::fromStdString(entry.path().string()) + ' ' +
                QByteArray::number(qint64(s.st_size)) + ' ' +
                QByteArray::number(qint64(s.st_mtim.tv_sec)) + '\n';
  }
  return identity;
}

// A folder of ours in /tmp: made private, and refused when someone else made it first.
QString PrivateTempParent() {
  // The user id in the name gives each user a folder of their own.
  const QString folder = QStringLiteral("/tmp/kova-firebird-%1").arg(::getuid());
  const QByteArray native = folder.toUtf8();
  ::mkdir(native.constData(), 0700);
  struct stat st {};
  // The folder is refused when it is not a directory (a link included), belongs to another user,
  // or is open to group or others; a mode of 0755, for example, fails the 077 test.
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return folder;
}

QString CacheParent() {
  QString base = platform::os::GetEnvironmentVariable(QStringLiteral("XDG_CACHE_HOME"));
  if (base.isEmpty()) {
    const QString home = platform::os::GetEnvironmentVariable(QStringLiteral("HOME"));
    if (home.isEmpty()) return {};
    // With HOME=/home/a and no XDG_CACHE_HOME, the parent is /home/a/.cache/kova.
    base = home + QStringLiteral("/.cache");
  }
  return base + QStringLiteral("/kova");
}

}  // namespace

QString InstalledFirebirdRoot() {
  return QStringLiteral(KOVA_FIREBIRD_ROOT);
}

QString MakeSharedEmbeddedRoot(const QString& parent, const QString& installed) {
  const QByteArray conf = ConfText(installed);
  // The first 12 hex digits of the SHA-1 give "<parent>/firebird-<12 digits>"; a library with a
  // changed size or time gives a different folder, and the older one stays.
  const QByteArray id =
      QCryptographicHash::hash(RootIdentity(installed, conf), QCryptographicHash::Sha1)
          .toHex()
          .left(12);
  const QString root = parent + QStringLiteral("/firebird-") + QString::fromLatin1(id);
  try {
    fs::create_directories(Native(root));
    for (const fs::directory_entry& entry : fs::directory_iterator(Native(installed))) {
      const fs::path name = entry.path().filename();
      // Skipped here because it is written after the links are placed.
      if (name == "firebird.conf") continue;
      if (name == "intl" && entry.is_directory())
        PlaceFolderOfLibraries(entry.path(), Native(root) / name);
      else
        LinkEntry(entry.path(), Native(root) / name);
    }
  } catch (const fs::filesystem_error& e) {
    // Filesystem failures leave through RaiseOSError with the error number and the path involved.
    platform::os::RaiseOSError(e.code().value(), QString::fromStdString(e.path1().string()));
  }
  QFile current(root + QStringLiteral("/firebird.conf"));
  // Rewritten only when the file is missing or differs, and through an atomic writer, so no
  // process reads a half-written file.
  if (!current.open(QIODevice::ReadOnly) || current.readAll() != conf) {
    platform::os::AtomicFileWriter writer(root + QStringLiteral("/firebird.conf"));
    writer.Write(conf);
    writer.Commit();
  }
  return root;
}

void PrepareSharedEmbeddedRoot() {
  // A FIREBIRD the user already set stands, and nothing is built.
  if (!platform::os::GetEnvironmentVariable(QStringLiteral("FIREBIRD")).isEmpty()) return;
  const QString installed = InstalledFirebirdRoot();
  if (!QFile::exists(installed + QStringLiteral("/firebird.conf"))) return;
  // The cache folder comes first and the private /tmp folder second; a place with no path is
  // skipped.
  for (QString (*place)() : {&CacheParent, &PrivateTempParent}) {
    const QString parent = place();
    if (parent.isEmpty()) continue;
    try {
      const QString root = MakeSharedEmbeddedRoot(parent, installed);
      ::setenv("FIREBIRD", root.toUtf8().constData(), 1);
      RootSet() = root;
      return;
    } catch (const platform::rtl::Exception&) {
      // Try the next place; with none the engine keeps its default mode.
    }
  }
}

QString SharedEmbeddedRoot() {
  return RootSet();
}

}  // namespace platform::db
