/*
 * Builds and fills real database files for tests through the Firebird client interfaces directly,
 * without the connection and query classes under test. Attach opens or creates a database from a
 * parameter block, Run executes statements each in its own committed transaction, and Detach ends
 * the attachment. The public functions chain these inside TranslateEngineErrors so engine failures
 * surface as the library's exceptions. StoreBlobWith writes a blob in segments, then passes its id
 * as the single parameter of the given statement.
 */
#include "FirebirdFixture.h"

#include <cstring>
#include <functional>
#include <vector>

#include "platform/db/FirebirdClient.h"
#include "platform/rtl/Win1252.h"

namespace test_support {
namespace {

using platform::db::FbRef;
using platform::db::FbStatus;
using platform::db::FirebirdMaster;
using platform::db::TranslateEngineErrors;

// Both paths send the user name and WIN1252 as the connection character set; only creation also
// sets the database character set and an 8192-byte page size.
Firebird::IAttachment* Attach(const QString& path, const QString& user, bool create) {
  FbStatus st;
  Firebird::IMaster* master = FirebirdMaster();
  FbRef<Firebird::IXpbBuilder> dpb(
      master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
  dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
  if (create) {
    dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
  }
  FbRef<Firebird::IProvider> provider(master->getDispatcher());
  const QByteArray name = path.toUtf8();
  // The parameter block is read after every item was inserted, so its length and buffer include
  // them all.
  return create ? provider->createDatabase(&st, name.constData(), dpb->getBufferLength(&st),
                                           dpb->getBuffer(&st))
                : provider->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st),
                                           dpb->getBuffer(&st));
}

// Each statement gets its own transaction, committed before the next starts, so later statements
// see tables and rows made by earlier ones. The text is converted to WIN1252 to match the
// character set sent in Attach, and 3 is the SQL dialect passed to execute.
void Run(Firebird::IAttachment* att, const QStringList& statements) {
  FbStatus st;
  for (const QString& sql : statements) {
    const QByteArray text = platform::rtl::ToWin1252(sql);
    Firebird::ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    att->execute(&st, tra, 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    tra->commit(&st);
  }
}

void Detach(Firebird::IAttachment* att) {
  FbStatus st;
  att->detach(&st);
}

}  // namespace

void CreateDatabase(const QString& path, const QStringList& statements, const QString& owner) {
  TranslateEngineErrors([&] {
    Firebird::IAttachment* att = Attach(path, owner, true);
    Run(att, statements);
    Detach(att);
  });
}

void RunStatements(const QString& path, const QStringList& statements, const QString& user) {
  TranslateEngineErrors([&] {
    Firebird::IAttachment* att = Attach(path, user, false);
    Run(att, statements);
    Detach(att);
  });
}

namespace {

// Runs `sql` with one blob parameter of `size` bytes, whose segments `fill` writes.
void StoreBlobWith(const QString& path, const QString& sql, uint64_t size,
                   const std::function<void(uint64_t offset, char* out, unsigned n)>& fill) {
  TranslateEngineErrors([&] {
    FbStatus st;
    Firebird::IAttachment* att = Attach(path, QString::fromLatin1(kTestDbUser), false);
    Firebird::ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    // id receives the new blob's identifier from createBlob; the statement's parameter carries
    // this id, not the bytes.
    ISC_QUAD id;
    FbRef<Firebird::IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
    std::vector<char> segment(65535);  // the largest segment the engine takes
    // Each pass writes min(65535, remaining) bytes: size 0 writes nothing and leaves an empty
    // blob, and 3145745 bytes give 48 full segments and one of 65.
    for (uint64_t done = 0; done < size;) {
      const unsigned n = unsigned(std::min<uint64_t>(segment.size(), size - done));
      fill(done, segment.data(), n);
      blob->putSegment(&st, n, segment.data());
      done += n;
    }
    blob->close(&st);
    blob.Forget();
    // One blob parameter, described by hand.
    FbRef<Firebird::IMetadataBuilder> builder(FirebirdMaster()->getMetadataBuilder(&st, 1));
    // Adding 1 to a Firebird type code marks the column nullable, so the message also carries a
    // null indicator, filled below.
    builder->setType(&st, 0, SQL_BLOB + 1);
    builder->setSubType(&st, 0, 0);
    // The length is that of a blob id, since the message holds the id rather than the content.
    builder->setLength(&st, 0, sizeof(ISC_QUAD));
    FbRef<Firebird::IMessageMetadata> meta(builder->getMetadata(&st));
    std::vector<unsigned char> message(meta->getMessageLength(&st));
    std::memcpy(message.data() + meta->getOffset(&st, 0), &id, sizeof id);
    // A zero null indicator marks the parameter as present.
    const int16_t not_null = 0;
    std::memcpy(message.data() + meta->getNullOffset(&st, 0), &not_null, sizeof not_null);
    const QByteArray text = platform::rtl::ToWin1252(sql);
    // The statement runs in the transaction that created the blob, and one commit makes both the
    // blob and the row permanent.
    att->execute(&st, tra, 0, text.constData(), 3, meta.get(), message.data(), nullptr, nullptr);
    tra->commit(&st);
    Detach(att);
  });
}

}  // namespace

// Each segment is filled from PatternByte at its absolute offset, so the pattern continues across
// segment boundaries and a test can rebuild it from the position alone.
void StoreBlob(const QString& path, const QString& sql, uint64_t size) {
  StoreBlobWith(path, sql, size, [](uint64_t offset, char* out, unsigned n) {
    for (unsigned i = 0; i < n; ++i) out[i] = PatternByte(offset + i);
  });
}

void StoreBlob(const QString& path, const QString& sql, const QByteArray& bytes) {
  // Copies each segment's slice of the given array, starting at that segment's offset.
  StoreBlobWith(path, sql, uint64_t(bytes.size()), [&](uint64_t offset, char* out, unsigned n) {
    std::memcpy(out, bytes.constData() + offset, n);
  });
}

}  // namespace test_support
