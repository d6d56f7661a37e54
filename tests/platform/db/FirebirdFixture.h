// Real Firebird database files for tests, made and filled through the client's own calls
// (embedded, no server): creating a database, running statements, storing large blobs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ostream>

namespace test_support {

/// The user the update database is read as; test databases belong to it, so it may read them.
inline constexpr const char* kTestDbUser = "DBUKOVA8";

/// Creates the database file (character set WIN1252, owned by `owner`) and runs each
/// statement (sent as WIN1252) in a transaction of its own. Failures raise EFDException.
void CreateDatabase(const QString& path, const QStringList& statements = {},
                    const QString& owner = QString::fromLatin1(kTestDbUser));

/// Runs each statement on an existing database, each committed on its own.
void RunStatements(const QString& path, const QStringList& statements,
                   const QString& user = QString::fromLatin1(kTestDbUser));

/// Runs `sql`, whose only parameter is a blob, with a blob of `size` bytes of
/// PatternByte(0..size-1), written in segments of the largest size the engine takes.
void StoreBlob(const QString& path, const QString& sql, uint64_t size);

/// Runs `sql`, whose only parameter is a blob, with the given bytes.
void StoreBlob(const QString& path, const QString& sql, const QByteArray& bytes);

/// The byte at `offset` of the pattern StoreBlob writes: not periodic within a segment.
inline char PatternByte(uint64_t offset) {
  return char(((offset * 2654435761u) >> 7) ^ (offset >> 16));
}

}  // namespace test_support

/// Failure messages show texts readably.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
