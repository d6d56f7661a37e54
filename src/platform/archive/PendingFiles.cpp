#include "platform/archive/PendingFiles.h"

#include <set>

#include "platform/rtl/Exception.h"

namespace platform::archive {
namespace {

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(os::kPathDelim);
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

int PendingFiles::Add(std::unique_ptr<os::AtomicFileWriter> writer) {
  const int failed = writers_.size() >= limit_ ? CommitAll() : 0;
  writers_.push_back(std::move(writer));
  return failed;
}

int PendingFiles::CommitAll() {
  int failed = 0;
  // First every flush, then every rename: no file replaces its target before its data is on
  // the disk, and the waits overlap instead of following one another.
  for (auto& writer : writers_) {
    try {
      writer->Flush();
    } catch (const rtl::EOSError&) {
      writer.reset();
      ++failed;
    }
  }
  std::set<QString> folders;
  for (auto& writer : writers_) {
    if (!writer) continue;
    try {
      writer->Commit(false);
      folders.insert(FolderOf(writer->Target()));
    } catch (const rtl::EOSError&) {
      ++failed;
    }
    writer.reset();
  }
  writers_.clear();
  for (const QString& folder : folders) os::SyncDirectory(folder);
  return failed;
}

}  // namespace platform::archive
