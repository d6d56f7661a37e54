// The blob benchmark's own side. Modes:
//   blob_bench create <database> <megabytes>  makes a catalogue with one row ('1') storing that
//                                             many bytes
//   blob_bench save <database> <output file>  saves that row's stored file as the update run
//                                             does, through the data module's classes, with a
//                                             progress callback like the update window's
//   blob_bench root                           prints the embedded engine root the layer uses
// "save" prints its peak memory (VmHWM) as peak_kb=<n>.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/InterceptFireDAC.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/EmbeddedRoot.h"
#include "platform/db/FirebirdClient.h"
#include "platform/os/Files.h"

namespace {

using namespace platform::db;

// Reads the peak resident set in kB from the VmHWM line; for example, "VmHWM:   51200 kB" gives
// 51200, and the result is -1 when the file or the line is missing.
long PeakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// Creates a fresh database holding one table and one row, whose blob holds the given number of MiB
// of pseudo-random bytes.
void Create(const QString& path, long megabytes) {
  TranslateEngineErrors([&] {
    FbStatus st;
    Firebird::IMaster* master = FirebirdMaster();
    FbRef<Firebird::IXpbBuilder> dpb(
        master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&st, isc_dpb_user_name, "DBUKOVA8");
    dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    FbRef<Firebird::IProvider> provider(master->getDispatcher());
    Firebird::IAttachment* att = provider->createDatabase(
        &st, path.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    Firebird::ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    att->execute(&st, tra, 0,
                 "CREATE TABLE ATUALIZACAO (CODIGO VARCHAR(10) NOT NULL, ARQUIVO VARCHAR(60), "
                 "NOMEARQSALVO VARCHAR(60), EXTARQSALVO VARCHAR(10), ARQUIVOSALVO BLOB)",
                 3, nullptr, nullptr, nullptr, nullptr);
    // The table is committed in its own transaction before a second transaction inserts into it.
    tra->commit(&st);
    tra = att->startTransaction(&st, 0, nullptr);
    ISC_QUAD id;
    FbRef<Firebird::IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
    // 65535 is the largest length a single segment can carry.
    std::vector<char> segment(65535);
    uint64_t x = 88172645463325252ull;  // xorshift: bytes no layer could shortcut
    // For example, 3 MB is 3145728 bytes, written as 48 full segments of 65535 bytes and a last
    // one of 48 bytes; 0 gives an empty blob.
    for (uint64_t left = uint64_t(megabytes) << 20; left > 0;) {
      const unsigned n = unsigned(std::min<uint64_t>(segment.size(), left));
      for (unsigned i = 0; i < n; ++i) {
        // This is an xorshift step, and only the low byte of each state is written out.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        segment[i] = char(x);
      }
      blob->putSegment(&st, n, segment.data());
      left -= n;
    }
    blob->close(&st);
    // A successful close ends the blob interface in the Firebird API, so the holder is told to
    // forget it rather than release it.
    blob.Forget();
    FbRef<Firebird::IMetadataBuilder> builder(master->getMetadataBuilder(&st, 1));
    // The added 1 makes the type code odd, which marks the parameter as nullable.
    builder->setType(&st, 0, SQL_BLOB + 1);
    builder->setLength(&st, 0, sizeof(ISC_QUAD));
    FbRef<Firebird::IMessageMetadata> meta(builder->getMetadata(&st));
    // The message is zero-filled, so the null indicator that comes with the nullable type reads as
    // not null.
    std::vector<unsigned char> message(meta->getMessageLength(&st), 0);
    std::memcpy(message.data() + meta->getOffset(&st, 0), &id, sizeof id);
    // The single parameter is the blob id created above, and code '1' is the row that Save looks
    // up.
    att->execute(&st, tra, 0,
                 "INSERT INTO ATUALIZACAO VALUES ('1', 'MODULO.EXE', 'MODULO', '.zip', ?)", 3,
                 meta.get(), message.data(), nullptr, nullptr);
    tra->commit(&st);
    att->detach(&st);
  });
}

// Reads row '1' through the data module's query classes and streams its blob to the output file,
// reporting progress through a callback.
void Save(const QString& path, const QString& output) {
  data::TFDConnection con;
  con.Params().Add(QStringLiteral("DriverID=FB"));
  con.Params().Add(QStringLiteral("Database=") + path);
  con.Params().Add(QStringLiteral("User_Name=DBUKOVA8"));
  con.Params().Add(QStringLiteral("CharacterSet=WIN1252"));
  con.Params().Add(QStringLiteral("SQLDialect=3"));
  data::TFDQuery q;
  q.SetConnection(&con);
  q.SetSQL(
      QStringLiteral("SELECT CODIGO, ARQUIVOSALVO, NOMEARQSALVO, EXTARQSALVO "
                     "FROM ATUALIZACAO WHERE CODIGO = :CODIGO"));
  q.ParamByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("1"));
  q.Open();
  // An empty result raises an exception instead of producing an empty file.
  if (q.RecordCount() == 0) throw EFDException(QStringLiteral("no row"));
  // Like the update window: keep the last figures, show them at most every 100 ms.
  int64_t last_done = 0, last_total = -1;
  // Being volatile keeps the percentage store, and the division feeding it, even though nothing
  // reads percent.
  volatile int percent = 0;
  QElapsedTimer shown;
  shown.start();
  q.FieldByName(QStringLiteral("ARQUIVOSALVO"))
      ->SaveToFile(output, [&](int64_t done, int64_t total) {
        last_done = done;
        last_total = total;
        // Every call records the figures, but a percentage is computed only for calls at least 100
        // ms apart; for example, 30 MB done of 120 gives 25, and a total of 0 or below is skipped.
        if (shown.elapsed() < 100) return;
        shown.restart();
        if (last_total > 0) percent = int(last_done * 100 / last_total);
      });
  q.Close();
  con.Close();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"create" && argc == 4) {
      Create(QString::fromLocal8Bit(argv[2]), std::atol(argv[3]));
    } else if (mode == u"save" && argc == 4) {
      Save(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
      // The peak is printed after Save returns, so the figure covers the whole save.
      std::printf("peak_kb=%ld\n", PeakKb());
    } else if (mode == u"root" && argc == 2) {
      // The engine layer is started before the variable is read, so the value printed is FIREBIRD
      // as it stands afterwards.
      FirebirdMaster();
      std::printf("%s\n", qEnvironmentVariable("FIREBIRD").toLocal8Bit().constData());
    } else {
      std::fprintf(stderr, "usage: blob_bench create <db> <MB> | save <db> <file> | root\n");
      return 64;
    }
    return 0;
  } catch (const platform::rtl::Exception& e) {
    std::fprintf(stderr, "blob_bench: %s\n", e.what());
    return 1;
  }
}
