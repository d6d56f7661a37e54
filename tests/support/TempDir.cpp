/*
 * Creates a uniquely named folder under the system temporary path when constructed and deletes it
 * with all its contents when destroyed. write and read resolve names under it through file().
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() {
  QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/kova-test-XXXXXX";
  // mkdtemp replaces the six X characters in the buffer in place, so afterwards tmpl holds the
  // created path. A failure throws instead of leaving path_ empty.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = QString::fromLocal8Bit(tmpl);
}

TempDir::~TempDir() {
  // Make everything writable again so a test that removed rights still cleans up.
  QDir(path_).removeRecursively();
  // This branch runs only when removeRecursively left something behind. The shell command then
  // restores owner rights and deletes the folder.
  if (QFileInfo::exists(path_)) {
    std::string cmd =
        "chmod -R u+rwx '" + path_.toStdString() + "' && rm -rf '" + path_.toStdString() + "'";
    (void)std::system(cmd.c_str());
  }
}

QString TempDir::write(const QString& relative, const QByteArray& bytes) const {
  const QString target = file(relative);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile f(target);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write test file " + target.toStdString());
  return target;
}

QByteArray TempDir::read(const QString& relative) const {
  QFile f(file(relative));
  // A missing or unreadable file reads as empty bytes, so the caller cannot tell it from an empty
  // file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace test_support
