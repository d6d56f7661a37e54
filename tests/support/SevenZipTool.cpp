/*
 * Helpers that build test archives and their contents. Run7zz runs the 7-Zip command line in a
 * folder and turns any failure into a test failure. The generators make reproducible bytes from a
 * seed. WriteFile, ReadFile and ListTree put files down and compare trees afterwards.
 */
#include "support/SevenZipTool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

namespace test_support {

bool Run7zz(const QString& folder, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(folder);
  // Merged channels let readAll below put both outputs into the failure message.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("7zz"), arguments);
  if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << "7zz " << arguments.join(u' ').toStdString() << " failed:\n"
                  << process.readAll().toStdString();
    return false;
  }
  return true;
}

QString ConsoleSfxStub() {
  return QStringLiteral("/usr/lib/p7zip/7zCon.sfx");
}

QByteArray PseudoRandomBytes(int size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator random(seed);
  // Whole 32-bit words come first: for size 10, eight bytes come from here and bytes 8 and 9 from
  // the loop.
  random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  for (int i = size / 4 * 4; i < size; ++i) bytes[i] = char(random.generate());
  return bytes;
}

QByteArray PseudoRandomText(int size, quint32 seed) {
  static const char* const kWords[] = {
      "empenho ", "liquidacao ", "pagamento ", "receita ", "despesa ", "orcamento ",
      "credito ", "debito ", "fornecedor ", "contrato ", "licitacao ", "tesouraria ",
      "exercicio ", "dotacao ", "reserva ", "anulacao ", "\r\n", "0", "1", "2", "3", "4", "5",
      "6", "7", "8", "9", ";", ",", "municipio ", "secretaria ", "unidade "};
  QRandomGenerator random(seed);
  QByteArray text;
  // Whole words are appended while the text is short, so it can overshoot by up to ten bytes; the
  // reserve covers that and truncate cuts it back to size.
  text.reserve(size + 16);
  while (text.size() < size) text += kWords[random.bounded(int(std::size(kWords)))];
  text.truncate(size);
  return text;
}

QByteArray FakeProgramStub(int size, quint32 seed) {
  QByteArray stub = PseudoRandomBytes(size, seed);
  // Overwrites the first two random bytes, so size must be at least 2.
  stub[0] = 'M';
  stub[1] = 'Z';
  return stub;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ListTree(const QString& folder) {
  QStringList names;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    QString name = QDir(folder).relativeFilePath(info.filePath());
    // A link to a folder gets no slash, since links are listed, not followed.
    if (info.isDir() && !info.isSymLink()) name += u'/';
    names.append(name);
  }
  // Sorting makes the list independent of the order the file system returns.
  names.sort();
  return names;
}

}  // namespace test_support
