// Real archives for tests, made by 7-Zip's command-line program (Debian package 7zip), and
// self-extracting files made by 7-Zip or from a program stub of our own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace test_support {

/// Runs "7zz" with `arguments` in `folder`. True when it exits with 0; otherwise adds a test
/// failure with its output.
bool Run7zz(const QString& folder, const QStringList& arguments);

/// The console stub of p7zip-full, which makes real self-extracting files with "-sfx".
QString ConsoleSfxStub();

/// A made-up Windows program of `size` bytes: "MZ", then bytes from a fixed seed.
QByteArray FakeProgramStub(int size, quint32 seed = 1);

/// Bytes from a fixed seed that compress badly, like the code of a program.
QByteArray PseudoRandomBytes(int size, quint32 seed);

/// Text-like bytes from a fixed seed: words of a small vocabulary in random order, which pack
/// to about a third and take a while to unpack, like the suite's reports and tables.
QByteArray PseudoRandomText(int size, quint32 seed);

/// Writes `bytes` to `path`; adds a test failure when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

/// Every name below `folder`, relative, sorted, folders with a trailing "/"; symbolic links
/// are listed, not followed.
QStringList ListTree(const QString& folder);

}  // namespace test_support
