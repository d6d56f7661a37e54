// A scratch folder with a source tree to pack, a destination to unpack into and a folder
// outside both, plus the calls the archive tests repeat.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <thread>
#include <vector>

#include "platform/archive/SevenZip.h"
#include "support/SevenZipTool.h"
#include "support/TempDir.h"

namespace archive_test {

/// What the component reported, in order.
struct Event {
  char kind;  // 'P' pre-progress, 'p' progress
  QString file;
  int64_t arc = 0;
  int64_t file_pos = 0;
  std::thread::id thread;
};

class ArchiveTest : public testing::Test {
 public:
  void SetUp() override;

  QString Src(const QString& relative = {}) const { return Under("src", relative); }
  QString Dest(const QString& relative = {}) const { return Under("dest", relative); }
  QString Work(const QString& relative = {}) const { return Under("work", relative); }

  /// The tree a module archive carries: a program, folders (one empty), an empty file, a
  /// file larger than a progress step and a file with its own Unix rights.
  void MakeModuleTree();
  /// Packs everything in src/ into work/<name> with extra 7zz switches.
  QString Pack(const QString& name, const QStringList& switches = {});
  /// Unpacks as the update window does: overwrite on, every entry, events recorded; staged
  /// into `staging` when given.
  int Unpack(const QString& archive, platform::os::FileTransaction* staging = nullptr);
  /// Checks that dest/ holds exactly the module tree, the program under `program`.
  void ExpectModuleTreeUnpacked(const QString& program = QStringLiteral("Modulo.exe"));

  test_support::TempDir tmp_;
  std::vector<Event> events_;
  /// How Unpack decodes: the own decoder where it knows the archive (the default), or
  /// libarchive always; and, after it, whether the own decoder did.
  bool own_decoder_ = true;
  bool used_own_decoder_ = false;

 private:
  QString Under(const char* folder, const QString& relative) const;
};

}  // namespace archive_test
