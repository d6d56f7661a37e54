/*
 * Tests the query component on a real table holding one fully filled row and two rows with only
 * their required columns set. Cases cover how each column type maps to a field type and to text
 * under the run-time format settings, and text-to-number conversion. They also cover forward
 * cursor movement and record counts, parameters bound apart from the SQL text, and the codes and
 * messages of failures. The last case checks the field definitions and column metadata derived
 * from the result.
 */
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include "FirebirdFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "support/TempDir.h"

using namespace platform::db;
using test_support::TempDir;

namespace {

class QueryTest : public testing::Test {
 protected:
  // Row 1 fills every column, including non-ASCII text that must survive the WIN1252 round trip;
  // rows 2 and 3 leave everything but the key and NOME null. CODIGO is UNIQUE so the metadata can
  // report a unique column besides the key.
  void SetUp() override {
    path_ = tmp_.file("DADOS.FDB");
    test_support::CreateDatabase(
        path_,
        {"CREATE TABLE ITEM (PK_ITEM INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40) NOT NULL, "
         "SIGLA CHAR(5), QTD SMALLINT, GRANDE BIGINT, PRECO NUMERIC(9,2), TAXA DOUBLE PRECISION, "
         "DIA DATE, MOMENTO TIMESTAMP, ATIVO BOOLEAN, OBS BLOB SUB_TYPE TEXT, "
         "CODIGO VARCHAR(10) UNIQUE)",
         "INSERT INTO ITEM VALUES (1, 'Ação Municipal', 'AB', -7, 9000000000, -12.50, 0.25, "
         "'2024-03-09', '2024-03-09 13:45:10', TRUE, 'Observação longa', 'C1')",
         "INSERT INTO ITEM (PK_ITEM, NOME) VALUES (2, 'Vazio')",
         "INSERT INTO ITEM (PK_ITEM, NOME) VALUES (3, 'Terceiro')"});
    con_.Params().Add("DriverID=FB");
    con_.Params().Add("Database=" + path_);
    con_.Params().Add("User_Name=DBUKOVA8");
    con_.Params().Add("CharacterSet=WIN1252");
    // Error messages for a missing field begin with this name, as the last check of the failures
    // test shows.
    q_.SetName("sqlTeste");
    q_.SetConnection(&con_);
  }

  TempDir tmp_;
  QString path_;
  TFDConnection con_;
  TFDQuery q_;
};

}  // namespace

TEST_F(QueryTest, ReadsEachColumnTypeAsTheRunTimeLibraryWould) {
  // The format settings are global, so a comma separator and a day-first date format change how
  // PRECO, TAXA, DIA and MOMENTO print; the separator is set back to a point at the end.
  platform::rtl::FormatSettings().DecimalSeparator = u',';
  platform::rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  q_.SetSQL("SELECT * FROM ITEM ORDER BY PK_ITEM");
  q_.Open();
  const struct {
    const char* field;
    const char* text;
    TFieldType type;
  } cases[] = {
      {"PK_ITEM", "1", TFieldType::ftInteger},
      {"nome", "Ação Municipal", TFieldType::ftString},
      {"SIGLA", "AB", TFieldType::ftFixedChar},
      {"QTD", "-7", TFieldType::ftSmallint},
      {"GRANDE", "9000000000", TFieldType::ftLargeint},
      {"PRECO", "-12,5", TFieldType::ftBCD},
      {"TAXA", "0,25", TFieldType::ftFloat},
      {"DIA", "09/03/2024", TFieldType::ftDate},
      {"MOMENTO", "09/03/2024 13:45:10", TFieldType::ftTimeStamp},
      {"ATIVO", "True", TFieldType::ftBoolean},
      {"OBS", "Observação longa", TFieldType::ftMemo},
  };
  // Field names match regardless of case, as 'nome' shows; PRECO prints as -12,5, not -12,50, so
  // the BCD text drops trailing zeros.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    TField* f = q_.FieldByName(c.field);
    EXPECT_EQ(f->AsString(), QString::fromUtf8(c.text));
    EXPECT_EQ(f->DataType(), c.type);
    EXPECT_FALSE(f->IsNull());
  }
  EXPECT_EQ(q_.FieldByName("GRANDE")->AsLargeInt(), 9000000000);
  // 9000000000 is beyond the 32-bit range, so reading it as an integer must raise a conversion
  // error rather than wrap.
  EXPECT_THROW(q_.FieldByName("GRANDE")->AsInteger(), platform::rtl::EConvertError);
  EXPECT_DOUBLE_EQ(q_.FieldByName("PRECO")->AsFloat(), -12.5);
  EXPECT_EQ(q_.FieldByName("QTD")->AsInteger(), -7);
  // Size is the declared CHAR(5) length, while AsString above gave 'AB' without the padding.
  EXPECT_EQ(q_.FieldByName("SIGLA")->Size(), 5);

  q_.Next();  // second row: every optional column is null
  // Null fields read as empty text and as zero rather than raising.
  for (const char* name : {"SIGLA", "QTD", "PRECO", "TAXA", "DIA", "ATIVO", "OBS"}) {
    SCOPED_TRACE(name);
    TField* f = q_.FieldByName(name);
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->AsString(), "");
    EXPECT_EQ(f->AsInteger(), 0);
  }
  platform::rtl::FormatSettings().DecimalSeparator = u'.';
}

TEST_F(QueryTest, TextIsParsedAsANumberOnlyWhenItIsOne) {
  // B has a leading space and is still read as 42, C has several dots and is refused both as a
  // float and as an integer, and D comes through COALESCE and still parses.
  q_.SetSQL(
      "SELECT '8105' AS A, ' 42' AS B, '8.1.0.5' AS C, COALESCE(NULL, '0') AS D "
      "FROM RDB$DATABASE");
  q_.Open();
  EXPECT_EQ(q_.FieldByName("A")->AsInteger(), 8105);
  EXPECT_DOUBLE_EQ(q_.FieldByName("A")->AsFloat(), 8105);
  EXPECT_EQ(q_.FieldByName("B")->AsInteger(), 42);
  EXPECT_THROW(q_.FieldByName("C")->AsFloat(), platform::rtl::EConvertError);
  EXPECT_THROW(q_.FieldByName("C")->AsInteger(), platform::rtl::EConvertError);
  EXPECT_EQ(q_.FieldByName("D")->AsInteger(), 0);
}

TEST_F(QueryTest, CursorWalksForwardAndKeepsTheLastRowAtTheEnd) {
  q_.SetSQL("SELECT PK_ITEM, NOME FROM ITEM ORDER BY PK_ITEM");
  // Before Open the query already reports Eof.
  EXPECT_TRUE(q_.Eof());
  q_.Open();
  EXPECT_FALSE(q_.Eof());
  // RecordCount counts only the rows fetched so far: 1 right after opening, 3 once the walk has
  // reached the end.
  EXPECT_EQ(q_.RecordCount(), 1);
  QStringList seen;
  while (!q_.Eof()) {
    seen << q_.FieldByName("NOME")->AsString();
    q_.Next();
  }
  EXPECT_EQ(seen, QStringList({"Ação Municipal", "Vazio", "Terceiro"}));
  EXPECT_EQ(q_.RecordCount(), 3);
  // Moving past the last row sets Eof but keeps that row's values readable.
  EXPECT_EQ(q_.FieldByName("PK_ITEM")->AsInteger(), 3);  // still the last row
  // First goes back to row 1, so rows already fetched can be visited again.
  q_.First();
  EXPECT_FALSE(q_.Eof());
  EXPECT_EQ(q_.FieldByName("PK_ITEM")->AsInteger(), 1);

  q_.Close();
  q_.SetSQL("SELECT PK_ITEM FROM ITEM WHERE PK_ITEM < 0");
  q_.Open();
  EXPECT_TRUE(q_.Eof());
  // An empty result is at Eof at once, and its fields still exist and read as null.
  EXPECT_TRUE(q_.IsEmpty());
  EXPECT_EQ(q_.RecordCount(), 0);
  EXPECT_TRUE(q_.FieldByName("PK_ITEM")->IsNull());
}

TEST_F(QueryTest, ParametersTravelApartFromTheText) {
  // The value is shaped like text that would alter a query built by joining strings; bound as a
  // parameter, it must be stored and matched as a plain value.
  const QString hostile = "x' OR '1'='1";
  q_.SetSQL("INSERT INTO ITEM (PK_ITEM, NOME, CODIGO, PRECO) VALUES (:PK, :NOME, :COD, :PRECO)");
  ASSERT_EQ(q_.Params().Count(), 4);
  // Parameter names match regardless of case: pk binds :PK.
  q_.ParamByName("pk").SetAsInteger(10);
  q_.ParamByName("NOME").SetAsString(hostile);
  // An empty string is bound as a value, not as null, which the later read of CODIGO confirms.
  q_.ParamByName("COD").SetAsString("");
  q_.ParamByName("PRECO").SetAsFloat(3.5);
  q_.ExecSQL();

  // A name used twice counts as one parameter, and one SetAsString fills both places.
  q_.SetSQL("SELECT PK_ITEM, CODIGO, PRECO FROM ITEM WHERE NOME = :NOME OR NOME = :NOME");
  ASSERT_EQ(q_.Params().Count(), 1);
  q_.ParamByName("NOME").SetAsString(hostile);
  q_.Open();
  EXPECT_EQ(q_.FieldByName("PK_ITEM")->AsInteger(), 10);
  EXPECT_FALSE(q_.FieldByName("CODIGO")->IsNull());
  EXPECT_EQ(q_.FieldByName("CODIGO")->AsString(), "");
  EXPECT_DOUBLE_EQ(q_.FieldByName("PRECO")->AsFloat(), 3.5);
  q_.Next();
  EXPECT_TRUE(q_.Eof());

  // Clear binds null, and IS NOT DISTINCT FROM matches nulls: rows 2 and 3 have a null CODIGO,
  // while rows 1 and 10 hold 'C1' and an empty string, so the count is 2.
  q_.SetSQL("SELECT COUNT(*) AS N FROM ITEM WHERE CODIGO IS NOT DISTINCT FROM :C");
  q_.ParamByName("C").Clear();
  q_.Open();
  EXPECT_EQ(q_.FieldByName("N")->AsInteger(), 2);
  // Asking for a parameter the text does not contain raises EDatabaseError.
  EXPECT_THROW(q_.ParamByName("AUSENTE"), EDatabaseError);
}

TEST_F(QueryTest, FailuresCarryTheEngineCodeAndTheClientText) {
  q_.SetSQL("SELECT * FROM NAO_EXISTE");
  try {
    q_.Open();
    FAIL() << "opened";
  } catch (const EFDException& e) {
    EXPECT_EQ(e.ErrorCode(), 335544569);  // dynamic SQL error
    EXPECT_EQ(e.Message(),
              "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-NAO_EXISTE\n"
              "-At line 1, column 15");
  }
  // A failed Open leaves the query inactive.
  EXPECT_FALSE(q_.Active());

  q_.SetSQL("INSERT INTO ITEM (PK_ITEM, NOME) VALUES (1, 'repetido')");
  try {
    q_.ExecSQL();
    FAIL() << "inserted";
  } catch (const EFDException& e) {
    EXPECT_EQ(e.ErrorCode(), 335544665);  // unique key violation
    EXPECT_TRUE(e.Message().contains("PRIMARY or UNIQUE KEY")) << e.Message().toStdString();
  }

  // A text the connection's code page cannot carry is refused, not sent with "?" in its place.
  q_.SetSQL(QString::fromUtf8("SELECT 'ā' FROM RDB$DATABASE"));
  EXPECT_THROW(q_.Open(), EFDException);
  q_.SetSQL("UPDATE ITEM SET NOME = 'x'");
  // Open must refuse a statement that returns no rows, even though the SQL is valid.
  EXPECT_THROW(q_.Open(), EFDException);  // no result set
  q_.SetSQL("SELECT PK_ITEM FROM ITEM");
  q_.Open();
  try {
    q_.FieldByName("NOME");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "sqlTeste: Field 'NOME' not found");
  }
}

TEST_F(QueryTest, FieldDefinitionsAndColumnsDescribeTheResult) {
  q_.SetSQL("SELECT PK_ITEM, NOME, SIGLA, CODIGO, 'fixo' AS EXPR FROM ITEM");
  q_.Open();
  const struct {
    const char* name;
    bool required;
    bool in_key;
    bool read_only;
  } cases[] = {{"PK_ITEM", true, true, false},
               {"NOME", true, false, false},
               {"SIGLA", false, false, false},
               {"CODIGO", false, false, false},
               {"EXPR", true, false, true}};
  q_.SetFieldAttributes({TFieldLifeCycle::lcAutomatic}, q_.Fields());
  ASSERT_EQ(q_.FieldDefs().Count(), 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFieldDef* def = q_.FieldDefs().Find(c.name);
    ASSERT_NE(def, nullptr);
    // NOT NULL columns and the constant EXPR are required; only the primary key is flagged as in
    // the key, and only EXPR, which has no table column behind it, is read-only.
    EXPECT_EQ(def->Required, c.required);
    EXPECT_EQ(def->Attributes.Contains(TFieldAttribute::faRequired), c.required);
    TField* f = q_.FieldByName(c.name);
    EXPECT_EQ(f->Required(), c.required);
    EXPECT_EQ(f->ProviderFlags().Contains(TProviderFlag::pfInKey), c.in_key);
    EXPECT_EQ(f->ReadOnly(), c.read_only);
  }
  // Unique holds for the primary key and for the UNIQUE column CODIGO but not for NOME, and
  // SourceTable names the table a column comes from.
  EXPECT_TRUE(q_.GetFieldColumn(q_.FieldByName("PK_ITEM"))->Unique);
  EXPECT_TRUE(q_.GetFieldColumn(q_.FieldByName("CODIGO"))->Unique);
  EXPECT_FALSE(q_.GetFieldColumn(q_.FieldByName("NOME"))->Unique);
  EXPECT_EQ(q_.GetFieldColumn(q_.FieldByName("NOME"))->SourceTable, "ITEM");
}
