/*
 * Keeps, for each folder known by its device and inode, its entry names grouped by case-folded
 * form, in one map shared by all threads under one mutex. FindEntryIn reuses a kept listing only
 * while the folder's mtime, ctime and size equal those taken when it was read, and only if the
 * listing was settled or a KeepFolderNames is alive. Otherwise it reads the folder again and keeps
 * the new listing on that same condition. NoteFolderChange patches a kept listing while holders
 * live and drops it otherwise. The last KeepFolderNames to end drops every unsettled listing.
 */
#include "platform/os/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>
#include <vector>


namespace platform::os {
namespace {

// A folder still for this long before it is read can be kept: any later change moves its
// stamps past what was seen, whatever the grain of the file system's clock.
constexpr int64_t kSettledNs = int64_t(2) * 1000 * 1000 * 1000;
// When the map reaches this many folders it is emptied whole rather than trimmed, so its size
// stays bounded.
constexpr size_t kMaxKept = 4096;

int64_t Ns(const struct timespec& t) {
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString Folded(const QByteArray& name) {
  return QFile::decodeName(name).toCaseFolded();
}

struct Listing {
  int64_t mtime = 0;
  int64_t ctime = 0;
  off_t size = 0;
  bool settled = false;
  QHash<QString, std::vector<QByteArray>> by_fold;  // each list in byte order

  void Stamp(const struct stat& st) {
    mtime = Ns(st.st_mtim);
    ctime = Ns(st.st_ctim);
    size = st.st_size;
  }
  bool SameStamp(const struct stat& st) const {
    return mtime == Ns(st.st_mtim) && ctime == Ns(st.st_ctim) && size == st.st_size;
  }
  void Add(const QByteArray& name) {
    std::vector<QByteArray>& names = by_fold[Folded(name)];
    // Each list stays sorted and free of duplicates, so front() is the first in byte order: adding
    // "b" then "B" gives ["B", "b"], since byte 0x42 sorts before 0x62.
    const auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name) names.insert(at, name);
  }
  void Remove(const QByteArray& name) {
    const auto it = by_fold.find(Folded(name));
    if (it == by_fold.end()) return;
    std::erase(*it, name);
    // An emptied list loses its key, so First never calls front() on an empty list.
    if (it->empty()) by_fold.erase(it);
  }
};

using Key = std::pair<dev_t, ino_t>;

std::mutex mutex;
std::map<Key, Listing> kept;
int holders = 0;

// Reads the folder open as `dir` into a listing; false when its stamps cannot be had.
bool Read(DIR* dir, Listing* listing, struct stat* st) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The stamps are taken before readdir, so a change made during the reading leaves the folder's
  // stamps past the kept ones and the next call reads it again.
  if (::fstat(::dirfd(dir), st) != 0) return false;
  while (const dirent* e = ::readdir(dir)) listing->Add(QByteArray(e->d_name));
  listing->Stamp(*st);
  // Both stamps must be over 2 s before the clock read at the start: with now at 10 s, an mtime of
  // 7.5 s settles and one of 8.5 s does not.
  listing->settled = listing->mtime < Ns(now) - kSettledNs && listing->ctime < Ns(now) - kSettledNs;
  return true;
}

QString First(const Listing& listing, const QString& name) {
  const auto it = listing.by_fold.constFind(name.toCaseFolded());
  return it == listing.by_fold.constEnd() ? QString() : QFile::decodeName(it->front());
}

}  // namespace

QString FindEntryIn(int folder, const QString& name) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return {};
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = kept.find(Key(st.st_dev, st.st_ino));
    if (it != kept.end()) {
      if (it->second.SameStamp(st) && (it->second.settled || holders > 0))
        return First(it->second, name);
      // A listing with other stamps, or one unsettled with no holder left, is stale and goes
      // before the fresh read.
      kept.erase(it);
    }
  }
  // Opening "." relative to `folder` gives a readable descriptor even from an O_PATH one;
  // fdopendir takes it over, so closedir closes it and the caller's stays open.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return {};
  }
  Listing listing;
  const bool read = Read(dir, &listing, &st);
  ::closedir(dir);
  if (!read) return {};
  // The answer comes from this call's own listing, so it is returned even when the listing is not
  // kept.
  const QString first = First(listing, name);
  std::lock_guard<std::mutex> lock(mutex);
  if (listing.settled || holders > 0) {
    if (kept.size() >= kMaxKept) kept.clear();
    // The mutex was free during the reading, so another thread may have stored this folder
    // meanwhile; insert_or_assign replaces it.
    kept.insert_or_assign(Key(st.st_dev, st.st_ino), std::move(listing));
  }
  return first;
}

QString FindEntryIgnoringCase(const QString& folder, const QString& name) {
  const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
  const int fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  const QString found = FindEntryIn(fd, name);
  ::close(fd);
  return found;
}

void NoteFolderChange(const QByteArray& entry, bool exists) {
  const qsizetype slash = entry.lastIndexOf('/');
  // "a/b" gives folder "a" and name "b", "/x" gives "/" and "x", and a bare "b" gives "." and "b".
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : entry.left(slash);
  const QByteArray name = entry.mid(slash + 1);
  struct stat st;
  std::lock_guard<std::mutex> lock(mutex);
  if (kept.empty() || ::stat(folder.constData(), &st) != 0) return;
  const auto it = kept.find(Key(st.st_dev, st.st_ino));
  if (it == kept.end()) return;
  // With no holder alive the listing is not patched but dropped, to be read again at the next
  // call.
  if (holders == 0) {
    kept.erase(it);
    return;
  }
  if (exists)
    it->second.Add(name);
  else
    it->second.Remove(name);
  // Taking the stamps after the change lets the next FindEntryIn find them equal and go on with
  // the patched listing.
  it->second.Stamp(st);
  it->second.settled = false;
}

KeepFolderNames::KeepFolderNames() {
  std::lock_guard<std::mutex> lock(mutex);
  ++holders;
}

KeepFolderNames::~KeepFolderNames() {
  std::lock_guard<std::mutex> lock(mutex);
  // Only the last holder's end prunes: listings of lately changed folders are kept only while some
  // holder lives.
  if (--holders > 0) return;
  std::erase_if(kept, [](const auto& entry) { return !entry.second.settled; });
}

}  // namespace platform::os
