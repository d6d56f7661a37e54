/*
 * Tests saving a query's blob field to a file against a real database. Each test builds a table
 * with three rows: a large patterned blob, a null one and an empty one. It then opens one row
 * through a parameterized query and checks the written file, the progress callbacks, reading after
 * the cursor has ended, and that a failing disk leaves the earlier file in place. Expected
 * contents are rebuilt with the same pattern function the fixture used to store them, so a
 * byte-for-byte comparison shows the whole blob arrived.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <utility>
#include <vector>

#include "FirebirdFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/Disk.h"
#include "platform/rtl/Exception.h"
#include "support/FaultyDisk.h"
#include "support/TempDir.h"

using namespace platform::db;
using test_support::TempDir;

namespace {

// Rebuilds in memory the bytes StoreBlob wrote for a blob of the given size; size 0 gives an empty
// array, which is what both the null and the empty row must yield.
QByteArray Pattern(uint64_t size) {
  QByteArray bytes(qsizetype(size), '\0');
  for (uint64_t i = 0; i < size; ++i) bytes[qsizetype(i)] = test_support::PatternByte(i);
  return bytes;
}

class BlobTest : public testing::Test {
 protected:
  // Row 2 gets a literal NULL while rows 1 and 3 go through StoreBlob, so the three rows are a
  // full blob, a null blob and a zero-length blob; the output directory is created here so tests
  // can write into it and list it.
  void SetUp() override {
    db_ = tmp_.file("BLOB.FDB");
    test_support::CreateDatabase(
        db_, {"CREATE TABLE ARQ (CODIGO INTEGER NOT NULL PRIMARY KEY, DADOS BLOB)",
              "INSERT INTO ARQ VALUES (2, NULL)"});
    test_support::StoreBlob(db_, "INSERT INTO ARQ VALUES (1, ?)", kSize);
    test_support::StoreBlob(db_, "INSERT INTO ARQ VALUES (3, ?)", 0);
    con_.Params().Add("Database=" + db_);
    con_.Params().Add("User_Name=DBUKOVA8");
    q_.SetConnection(&con_);
    q_.SetSQL("SELECT CODIGO, DADOS FROM ARQ WHERE CODIGO = :CODIGO");
    out_ = tmp_.file("saida");
    QDir().mkpath(out_);
  }
  // Closes before rebinding the parameter so each call starts a fresh cursor on the requested row.
  void OpenRow(int codigo) {
    q_.Close();
    q_.ParamByName("CODIGO").SetAsInteger(codigo);
    q_.Open();
  }
  // Hidden files are included so a leftover temporary file would show up whatever its name.
  QStringList OutEntries() const {
    return QDir(out_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // 3145728 + 17 = 3145745 bytes: with 65535-byte segments that is 48 full segments (3145680
  // bytes) and a last one of 65 bytes.
  static constexpr uint64_t kSize = 3 * 1024 * 1024 + 17;  // not a whole number of segments
  TempDir tmp_;
  QString db_, out_;
  TFDConnection con_;
  TFDQuery q_;
};

}  // namespace

TEST_F(BlobTest, SavesTheBytesWholeWhateverTheirSize) {
  const struct {
    int codigo;
    uint64_t size;
  } cases[] = {{1, kSize}, {2, 0}, {3, 0}};  // a blob, a null one, an empty one
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codigo);
    // The target is refilled with older text each round, so a matching file shows it was replaced,
    // including by an empty file for the null and empty blobs.
    const QString target = tmp_.write("saida/MODULO.bin", "conteúdo anterior");
    OpenRow(c.codigo);
    q_.FieldByName("DADOS")->SaveToFile(target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == Pattern(c.size));
    // Only the target may remain in the directory, so no side file outlives a successful save.
    EXPECT_EQ(OutEntries(), QStringList({"MODULO.bin"}));
  }
  // After the loop the query sits on row 3, whose blob has zero length.
  EXPECT_TRUE(q_.FieldByName("DADOS")->AsBytes().isEmpty());
}

TEST_F(BlobTest, ProgressRisesToTheSizeKnownFromTheStart) {
  const struct {
    const char* sql;
    const char* field;
    uint64_t size;
    size_t min_calls;
  } cases[] = {
      {"SELECT DADOS FROM ARQ WHERE CODIGO = 1", "DADOS", kSize, kSize / 65535},     // per segment
      {"SELECT CAST('conteudo' AS VARCHAR(20)) AS T FROM RDB$DATABASE", "T", 8, 1},  // once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    q_.Close();
    q_.SetSQL(c.sql);
    q_.Open();
    std::vector<std::pair<int64_t, int64_t>> calls;
    q_.FieldByName(c.field)->SaveToFile(out_ + "/arquivo.bin", [&](int64_t done, int64_t total) {
      calls.emplace_back(done, total);
    });
    EXPECT_EQ(tmp_.read("saida/arquivo.bin").size(), qsizetype(c.size));
    // For the blob the floor is 3145745 / 65535 = 48 calls, one per full segment; the short text
    // column may arrive in a single call.
    ASSERT_GE(calls.size(), c.min_calls);
    for (size_t i = 0; i < calls.size(); ++i) {  // rising, the size known from the first call
      // Each done value must exceed the one before it (the first must exceed 0), and the total
      // must equal the final size on every call, not only on the last.
      const int64_t previous = i > 0 ? calls[i - 1].first : 0;
      if (calls[i].first <= previous || calls[i].second != int64_t(c.size)) {
        ADD_FAILURE() << "call " << i << ": " << calls[i].first << " of " << calls[i].second;
        break;
      }
    }
    // calls is non-empty here, since the ASSERT_GE above ends the test otherwise; the last call
    // must report everything written.
    EXPECT_EQ(calls.back().first, int64_t(c.size));
  }
}

TEST_F(BlobTest, ReadsTheLastRowAfterItsCursorEnded) {
  q_.SetSQL("SELECT DADOS FROM ARQ WHERE CODIGO = 1");
  q_.Open();
  q_.Next();  // past the end: the cursor and its transaction are over
  ASSERT_TRUE(q_.Eof());
  // Saving must still yield all kSize bytes even though the cursor that fetched the row has since
  // run past its end.
  q_.FieldByName("DADOS")->SaveToFile(out_ + "/ultimo.bin");
  EXPECT_EQ(tmp_.read("saida/ultimo.bin").size(), qsizetype(kSize));
}

TEST_F(BlobTest, AFailedSaveKeepsThePreviousFile) {
  const QString target = tmp_.write("saida/MODULO.bin", "versão anterior");
  OpenRow(1);
  test_support::FaultyDisk disk(1024 * 1024);
  {
    platform::os::ScopedDisk scoped(disk);
    EXPECT_THROW(q_.FieldByName("DADOS")->SaveToFile(target), platform::rtl::EOSError);
  }
  // The earlier text must survive byte for byte, so a failing save must not truncate or overwrite
  // the target in place.
  EXPECT_EQ(tmp_.read("saida/MODULO.bin"), QByteArray("versão anterior"));
  EXPECT_EQ(OutEntries(), QStringList({"MODULO.bin"}));  // no temporary file left
}
