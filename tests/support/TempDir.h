// A real temporary folder for a test, removed with everything in it when the test ends.
#pragma once

#include <QByteArray>
#include <QString>

namespace test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The folder, without a trailing separator.
  const QString& path() const { return path_; }
  /// The folder followed by "/" and the relative name.
  QString file(const QString& relative) const { return path_ + u'/' + relative; }
  /// Writes bytes to a file under the folder, creating its parent folders.
  QString write(const QString& relative, const QByteArray& bytes) const;
  QByteArray read(const QString& relative) const;

 private:
  QString path_;
};

}  // namespace test_support
