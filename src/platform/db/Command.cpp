/*
 * Runs one Firebird statement through the engine's object interfaces. The constructor starts a
 * read-write transaction, prepares the SQL and records each output column's layout in columns_.
 * BindInputs builds an input message typed after the QVariant values given, and Open or Execute
 * hand that message to the engine. Rows are fetched into next_ and swapped into row_, and the
 * typed readers decode row_ at the recorded offsets. Large objects pass segment by segment through
 * a fixed buffer, read in the statement's transaction or, once that has ended, in a short
 * read-only one.
 */
#include "platform/db/Command.h"

#include <QHash>
#include <cerrno>
#include <cstring>

#include "platform/db/Connection.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/Params.h"
#include "platform/os/Files.h"
#include "platform/os/ReadOnlyFile.h"
#include "platform/rtl/Win1252.h"

namespace platform::db {
namespace {

using Firebird::IStatus;

// Large objects move through this buffer, whatever their size. A segment holds at most
// 65535 bytes: the engine takes the buffer length as a 16-bit number.
constexpr unsigned kBlobBufferSize = 65535;
// These are the engine's character set numbers. A CHAR column in OCTETS holds bytes, so Text keeps
// its trailing spaces.
constexpr unsigned kCharsetWin1252 = 53;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetOctets = 1;

// Builds the transaction parameter block: the version, read or write access, waiting on lock
// conflicts, then the isolation items. An isolation value outside the three cases adds none.
std::vector<unsigned char> Tpb(TFDTxIsolation isolation, bool read_only) {
  std::vector<unsigned char> tpb{
      isc_tpb_version3, (unsigned char)(read_only ? isc_tpb_read : isc_tpb_write), isc_tpb_wait};
  switch (isolation) {
    case TFDTxIsolation::xiReadCommitted:
      tpb.insert(tpb.end(), {isc_tpb_read_committed, isc_tpb_rec_version});
      break;
    case TFDTxIsolation::xiSnapshot:
      tpb.push_back(isc_tpb_concurrency);
      break;
    case TFDTxIsolation::xiSerializable:
      tpb.push_back(isc_tpb_consistency);
      break;
  }
  return tpb;
}

Firebird::ITransaction* StartTransaction(Firebird::IAttachment* attachment,
                                         TFDTxIsolation isolation, bool read_only) {
  FbStatus st;
  const std::vector<unsigned char> tpb = Tpb(isolation, read_only);
  return attachment->startTransaction(&st, unsigned(tpb.size()), tpb.data());
}

// memcpy is used rather than a cast, since offsets from message metadata need not suit T's
// alignment.
template <typename T>
T Read(const std::vector<unsigned char>& row, unsigned offset) {
  T value;
  std::memcpy(&value, row.data() + offset, sizeof value);
  return value;
}

template <typename T>
void Write(std::vector<unsigned char>& buffer, unsigned offset, T value) {
  std::memcpy(buffer.data() + offset, &value, sizeof value);
}

// Writes the file into a new blob of the transaction, segment by segment; its id.
ISC_QUAD WriteBlobFromFile(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                           const QString& path) {
  platform::os::ReadOnlyFile file;
  if (!file.Open(path)) platform::os::RaiseOSError(errno, path);
  FbStatus st;
  ISC_QUAD id;
  FbRef<Firebird::IBlob> blob(attachment->createBlob(&st, transaction, &id, 0, nullptr));
  // Segments are read at growing file offsets until ReadAt returns 0. A 150000-byte file goes as
  // 65535, 65535 and 18930 bytes, and an empty file yields a blob with no segments.
  std::vector<char> segment(kBlobBufferSize);
  for (int64_t done = 0;;) {
    const ssize_t n = file.ReadAt(done, segment.data(), segment.size());
    if (n < 0) platform::os::RaiseOSError(errno, path);
    if (n == 0) break;
    blob->putSegment(&st, unsigned(n), segment.data());
    done += n;
  }
  blob->close(&st);
  blob.Forget();
  return id;
}

// The blob's length as the engine tells it, or -1. The reply is a list of clumplets: the
// item, its value's length in two bytes and the value, both little-endian; isc_info_end ends
// it.
int64_t BlobTotalLength(Firebird::IBlob* blob) {
  const unsigned char items[] = {isc_info_blob_total_length};
  unsigned char reply[32] = {};
  // A failing info call only loses the length, so the caller still reads the blob, with -1 as its
  // length.
  try {
    FbStatus st;
    blob->getInfo(&st, sizeof items, items, sizeof reply, reply);
  } catch (const Firebird::FbException&) {
    return -1;
  }
  const unsigned char* const end = reply + sizeof reply;
  // Each step needs three header bytes. An end, truncated or error item, or a length running past
  // the reply, stops the scan with -1.
  for (const unsigned char* p = reply; end - p >= 3;) {
    const unsigned char item = p[0];
    if (item == isc_info_end || item == isc_info_truncated || item == isc_info_error) break;
    const short length = short(isc_vax_integer(reinterpret_cast<const char*>(p + 1), 2));
    p += 3;
    if (length < 0 || length > end - p) break;
    if (item == isc_info_blob_total_length)
      return length <= 8 ? isc_portable_integer(p, length) : -1;
    p += length;
  }
  return -1;
}

// A transaction of the command's own making that is rolled back unless it was committed.
struct ScopedTransaction {
  FbRef<Firebird::ITransaction> ref;
  // Errors are swallowed, since this may run while another exception is already leaving the scope.
  ~ScopedTransaction() {
    if (!ref) return;
    try {
      FbStatus st;
      ref->rollback(&st);
      ref.Forget();
    } catch (const Firebird::FbException&) {
    }
  }
};

}  // namespace

Command::Command(TFDConnection& connection, const QString& sql)
    : attachment_(connection.attachment_),
      utf8_(connection.utf8_),
      charset_id_(connection.charset_id_) {
  // The connection's attachment, code page and character set were copied above, so a closed
  // connection is refused here.
  if (!attachment_) throw EFDException(QStringLiteral("Connection is not active"));
  const QByteArray text = utf8_ ? sql.toUtf8() : platform::rtl::ToWin1252(sql);
  // Round-trip check: the text converted to WIN1252 and back must equal the original, otherwise
  // some character was replaced and the engine would run different text.
  if (!utf8_ && platform::rtl::FromWin1252(text) != sql)
    throw EFDException(QStringLiteral(
        "SQL text holds characters that the connection's code page WIN1252 cannot carry"));
  const TFDTxIsolation isolation = connection.tx_options_.Isolation;
  const unsigned dialect = connection.dialect_;
  TranslateEngineErrors([&] {
    FbStatus st;
    // The statement's transaction is read-write, since it also creates blobs for inputs and runs
    // Execute's statements.
    transaction_.Reset(StartTransaction(attachment_, isolation, false));
    statement_.Reset(attachment_->prepare(&st, transaction_.get(), unsigned(text.size()),
                                          text.constData(), dialect,
                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    output_meta_.Reset(statement_->getOutputMetadata(&st));
    const unsigned count = output_meta_->getCount(&st);
    for (unsigned i = 0; i < count; ++i) {
      ColumnInfo c;
      c.name = DecodeText(output_meta_->getAlias(&st, i));
      c.field = DecodeText(output_meta_->getField(&st, i));
      c.relation = DecodeText(output_meta_->getRelation(&st, i));
      // Clearing the lowest bit drops the engine's nullable flag, so type compares directly with
      // the SQL_* constants.
      c.type = output_meta_->getType(&st, i) & ~1u;
      c.sub_type = output_meta_->getSubType(&st, i);
      c.length = output_meta_->getLength(&st, i);
      c.scale = output_meta_->getScale(&st, i);
      c.charset = output_meta_->getCharSet(&st, i);
      c.nullable = output_meta_->isNullable(&st, i);
      c.offset = output_meta_->getOffset(&st, i);
      c.null_offset = output_meta_->getNullOffset(&st, i);
      columns_.push_back(std::move(c));
    }
    const unsigned type = statement_->getType(&st);
    // Only a select type with output columns gets a cursor. Other statements with output columns
    // return their single row through Execute.
    has_cursor_ =
        count > 0 && (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd);
    // Both row buffers take the full output message length, so a fetch into next_ can be swapped
    // into row_ without resizing.
    row_.assign(output_meta_->getMessageLength(&st), 0);
    next_ = row_;
  });
}

Command::~Command() {
  // The cursor goes first because it was opened in the transaction rolled back below. A failed
  // rollback leaves transaction_ for Reset to release.
  cursor_.Reset();
  if (transaction_) {
    try {
      FbStatus st;
      transaction_->rollback(&st);
      transaction_.Forget();
    } catch (const Firebird::FbException&) {
      // The attachment is gone; the reference is released below.
    }
  }
  transaction_.Reset();
  if (statement_) {
    try {
      FbStatus st;
      statement_->free(&st);
      statement_.Forget();
    } catch (const Firebird::FbException&) {
    }
  }
}

// Returns the input message for the values and leaves its layout in input_meta_ for the engine
// call that uses the buffer.
std::vector<unsigned char> Command::BindInputs(const std::vector<QVariant>& inputs) {
  FbStatus st;
  FbRef<Firebird::IMessageMetadata> declared(statement_->getInputMetadata(&st));
  const unsigned count = declared->getCount(&st);
  // The value count must match the markers exactly; two values for three markers raise before any
  // blob is written.
  if (count != inputs.size())
    throw EFDException(QStringLiteral("The statement takes %1 parameters, %2 were given")
                           .arg(count)
                           .arg(inputs.size()));
  // With no markers, the empty buffer makes Open and Execute pass a null message.
  if (count == 0) return {};
  std::vector<QByteArray> texts(count);
  std::vector<ISC_QUAD> blobs(count);
  QHash<QString, ISC_QUAD> written;  // a file named by several markers is sent once
  FbRef<Firebird::IMetadataBuilder> builder(declared->getBuilder(&st));
  for (unsigned i = 0; i < count; ++i) {
    const QVariant& v = inputs[i];
    // A null keeps the declared type with the nullable bit set, and its indicator is written as -1
    // below.
    if (v.isNull()) {
      builder->setType(&st, i, declared->getType(&st, i) | 1);
      continue;
    }
    // A BlobFile is uploaded now, inside the statement's transaction, and bound as a binary blob
    // id.
    if (v.metaType() == QMetaType::fromType<BlobFile>()) {
      const QString path = v.value<BlobFile>().path;
      if (!written.contains(path))
        written.insert(path, WriteBlobFromFile(attachment_, transaction_.get(), path));
      blobs[i] = written.value(path);
      builder->setType(&st, i, SQL_BLOB | 1);
      builder->setSubType(&st, i, 0);
      builder->setLength(&st, i, sizeof(ISC_QUAD));
      continue;
    }
    switch (v.typeId()) {
      case QMetaType::LongLong:
        builder->setType(&st, i, SQL_INT64 | 1);
        builder->setScale(&st, i, 0);
        builder->setLength(&st, i, sizeof(int64_t));
        break;
      case QMetaType::Double:
        builder->setType(&st, i, SQL_DOUBLE | 1);
        builder->setScale(&st, i, 0);
        builder->setLength(&st, i, sizeof(double));
        break;
      case QMetaType::Bool:
        builder->setType(&st, i, SQL_BOOLEAN | 1);
        builder->setLength(&st, i, 1);
        break;
      // Every other type, int and QString included, is sent as text in the connection's code page,
      // and the engine converts it to the declared type.
      default:
        texts[i] = utf8_ ? v.toString().toUtf8() : platform::rtl::ToWin1252(v.toString());
        builder->setType(&st, i, SQL_VARYING | 1);
        builder->setCharSet(&st, i, charset_id_);
        // At least 1 byte is declared, so an empty text still gets a valid slot whose length
        // prefix is 0; "abc" declares 3.
        builder->setLength(&st, i, std::max<unsigned>(1, unsigned(texts[i].size())));
        break;
    }
  }
  // Offsets and the message length are known only once the builder's types are fixed, hence a
  // second pass to fill the buffer.
  input_meta_.Reset(builder->getMetadata(&st));
  std::vector<unsigned char> buffer(input_meta_->getMessageLength(&st), 0);
  for (unsigned i = 0; i < count; ++i) {
    const QVariant& v = inputs[i];
    const unsigned offset = input_meta_->getOffset(&st, i);
    Write<int16_t>(buffer, input_meta_->getNullOffset(&st, i), v.isNull() ? -1 : 0);
    if (v.isNull()) continue;
    if (v.metaType() == QMetaType::fromType<BlobFile>()) {
      Write<ISC_QUAD>(buffer, offset, blobs[i]);
      continue;
    }
    switch (v.typeId()) {
      case QMetaType::LongLong:
        Write<int64_t>(buffer, offset, v.toLongLong());
        break;
      case QMetaType::Double:
        Write<double>(buffer, offset, v.toDouble());
        break;
      case QMetaType::Bool:
        Write<FB_BOOLEAN>(buffer, offset, v.toBool() ? FB_TRUE : FB_FALSE);
        break;
      default:
        // A VARCHAR slot is a 2-byte length followed by the bytes.
        Write<uint16_t>(buffer, offset, uint16_t(texts[i].size()));
        std::memcpy(buffer.data() + offset + 2, texts[i].constData(), size_t(texts[i].size()));
        break;
    }
  }
  return buffer;
}

bool Command::Open(const std::vector<QVariant>& inputs, bool auto_close) {
  auto_close_ = auto_close;
  return TranslateEngineErrors([&] {
    FbStatus st;
    std::vector<unsigned char> in = BindInputs(inputs);
    // The output metadata from preparing is passed, so rows arrive in the layout that columns_
    // records.
    cursor_.Reset(statement_->openCursor(&st, transaction_.get(), input_meta_.get(),
                                         in.empty() ? nullptr : in.data(), output_meta_.get(), 0));
    return Fetch();
  });
}

bool Command::Fetch() {
  if (!cursor_) return false;
  return TranslateEngineErrors([&] {
    FbStatus st;
    // Fetching into next_ and swapping only on success keeps row_ on the last row when the cursor
    // ends.
    if (cursor_->fetchNext(&st, next_.data()) == IStatus::RESULT_OK) {
      row_.swap(next_);
      has_row_ = true;
      return true;
    }
    // With auto-close, the end of the rows closes the cursor and commits, so later blob reads
    // start a transaction of their own.
    if (auto_close_) {
      CloseCursor();
      EndTransaction(true);
    }
    return false;
  });
}

void Command::Execute(const std::vector<QVariant>& inputs) {
  TranslateEngineErrors([&] {
    FbStatus st;
    std::vector<unsigned char> in = BindInputs(inputs);
    // Output columns of a statement that returns one row are written straight into row_.
    statement_->execute(
        &st, transaction_.get(), input_meta_.get(), in.empty() ? nullptr : in.data(),
        columns_.empty() ? nullptr : output_meta_.get(), columns_.empty() ? nullptr : row_.data());
    has_row_ = !columns_.empty();
    // A failure before or during the commit leaves transaction_ set, and the destructor then rolls
    // it back.
    EndTransaction(true);
  });
}

void Command::CloseCursor() {
  if (!cursor_) return;
  FbStatus st;
  cursor_->close(&st);
  cursor_.Forget();
}

void Command::EndTransaction(bool commit) {
  // Both end steps do nothing once done, so Finish after an auto-close or an Execute commit does
  // no work twice.
  if (!transaction_) return;
  FbStatus st;
  if (commit)
    transaction_->commit(&st);
  else
    transaction_->rollback(&st);
  transaction_.Forget();
}

// Only engine objects are released; columns_ and row_ remain, which is what keeps the current row
// readable.
void Command::Finish(bool commit) {
  TranslateEngineErrors([&] {
    CloseCursor();
    EndTransaction(commit);
    if (statement_) {
      FbStatus st;
      statement_->free(&st);
      statement_.Forget();
    }
  });
}

bool Command::IsNull(int col) const {
  // Before any row arrives, every column reads as null; after that, a nonzero 16-bit indicator
  // means null.
  if (!has_row_) return true;
  return Read<int16_t>(row_, columns_[col].null_offset) != 0;
}

QByteArray Command::RawText(int col) const {
  const ColumnInfo& c = columns_[col];
  const char* p = reinterpret_cast<const char*>(row_.data() + c.offset);
  // VARCHAR data follows its 2-byte length prefix; CHAR is the full declared length, padding
  // included.
  if (c.type == SQL_VARYING) return QByteArray(p + 2, Read<uint16_t>(row_, c.offset));
  return QByteArray(p, c.length);
}

QString Command::DecodeText(const QByteArray& bytes) const {
  return utf8_ ? QString::fromUtf8(bytes) : platform::rtl::FromWin1252(bytes);
}

QString Command::Text(int col) const {
  QByteArray bytes = RawText(col);
  // CHAR padding is trimmed except in OCTETS: CHAR(5) holding "ab" arrives as "ab   " and returns
  // "ab".
  if (columns_[col].type == SQL_TEXT && columns_[col].charset != kCharsetOctets) {
    qsizetype n = bytes.size();
    while (n > 0 && bytes[n - 1] == ' ') --n;
    bytes.truncate(n);
  }
  return DecodeText(bytes);
}

// Scale is not applied: NUMERIC(9,2) 12.34 is stored and returned as 1234. Any non-integer type
// returns 0.
int64_t Command::Integer(int col) const {
  const ColumnInfo& c = columns_[col];
  switch (c.type) {
    case SQL_SHORT:
      return Read<int16_t>(row_, c.offset);
    case SQL_LONG:
      return Read<int32_t>(row_, c.offset);
    case SQL_INT64:
      return Read<int64_t>(row_, c.offset);
    default:
      return 0;
  }
}

double Command::Double(int col) const {
  const ColumnInfo& c = columns_[col];
  // FLOAT is widened; every other type is read as an 8-byte double.
  if (c.type == SQL_FLOAT) return Read<float>(row_, c.offset);
  return Read<double>(row_, c.offset);
}

bool Command::Boolean(int col) const {
  return Read<FB_BOOLEAN>(row_, columns_[col].offset) != FB_FALSE;
}

QDateTime Command::DateTime(int col) const {
  const ColumnInfo& c = columns_[col];
  Firebird::IUtil* util = FirebirdMaster()->getUtilInterface();
  // A TIME column keeps this default date, and a DATE column keeps the zero time.
  unsigned y = 1858, m = 11, d = 17, h = 0, mi = 0, s = 0, frac = 0;
  QDate date{int(y), int(m), int(d)};
  if (c.type == SQL_TIMESTAMP || c.type == SQL_TYPE_DATE) {
    const ISC_DATE raw = c.type == SQL_TIMESTAMP
                             ? Read<ISC_TIMESTAMP>(row_, c.offset).timestamp_date
                             : Read<ISC_DATE>(row_, c.offset);
    util->decodeDate(raw, &y, &m, &d);
    date = QDate(int(y), int(m), int(d));
  }
  if (c.type == SQL_TIMESTAMP || c.type == SQL_TYPE_TIME) {
    const ISC_TIME raw = c.type == SQL_TIMESTAMP
                             ? Read<ISC_TIMESTAMP>(row_, c.offset).timestamp_time
                             : Read<ISC_TIME>(row_, c.offset);
    util->decodeTime(raw, &h, &mi, &s, &frac);
  }
  // The engine's fractions are ten-thousandths of a second, so dividing by 10 gives milliseconds:
  // 12345 becomes 1234 ms.
  return QDateTime(date, QTime(int(h), int(mi), int(s), int(frac / 10)));
}

template <typename Sink>
void Command::StreamBlob(int col, Sink&& sink) const {
  // A null blob never calls sink, so ReadBlob then returns an empty array.
  if (IsNull(col)) return;
  TranslateEngineErrors([&] {
    FbStatus st;
    // After its cursor ended, the row's objects are read in a transaction of their own.
    ScopedTransaction own;
    // The transaction is read committed and read-only, and started only when the statement's
    // transaction has ended. ScopedTransaction rolls it back if reading throws.
    if (!transaction_)
      own.ref.Reset(StartTransaction(attachment_, TFDTxIsolation::xiReadCommitted, true));
    Firebird::ITransaction* tra = transaction_ ? transaction_.get() : own.ref.get();
    ISC_QUAD id = Read<ISC_QUAD>(row_, columns_[col].offset);
    FbRef<Firebird::IBlob> blob(attachment_->openBlob(&st, tra, &id, 0, nullptr));
    const int64_t total = BlobTotalLength(blob.get());
    std::vector<char> buffer(kBlobBufferSize);
    for (;;) {
      unsigned got = 0;
      const int r = blob->getSegment(&st, kBlobBufferSize, buffer.data(), &got);
      // Full and partial segments alike go to sink; only no-data ends the loop.
      if (r == IStatus::RESULT_NO_DATA) break;
      sink(buffer.data(), got, total);
    }
    blob->close(&st);
    blob.Forget();
    // After the commit the reference is dropped, so the scoped destructor has nothing left to roll
    // back.
    if (own.ref) {
      own.ref->commit(&st);
      own.ref.Forget();
    }
  });
}

QByteArray Command::ReadBlob(int col) const {
  QByteArray bytes;
  StreamBlob(col, [&](const char* data, unsigned size, int64_t) { bytes.append(data, size); });
  return bytes;
}

void Command::SaveBlob(int col, const QString& file_name,
                       const platform::os::TransferProgress& progress) const {
  platform::os::AtomicFileWriter writer(file_name);
  int64_t done = 0;
  // done accumulates: a 100000-byte blob reports (65535, 100000), then (100000, 100000).
  StreamBlob(col, [&](const char* data, unsigned size, int64_t total) {
    writer.Write(data, size);
    done += size;
    if (progress) progress(done, total);
  });
  // Commit runs only after every segment was written; an exception from StreamBlob or Write skips
  // it.
  writer.Commit();
}

}  // namespace platform::db
