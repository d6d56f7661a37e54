/*
 * Checks two text helpers. ParseSqlParams turns :NAME markers into ? and collects the names in
 * order. The connection parameter list keeps NAME=VALUE lines that are looked up and replaced
 * regardless of case.
 */
#include "platform/db/Params.h"

#include <gtest/gtest.h>

#include "platform/db/ConnectionDefParams.h"
#include "platform/db/DatabaseErrors.h"

using namespace platform::db;

TEST(ParseSqlParams, ReplacesMarkersOnlyOutsideLiteralsNamesAndComments) {
  const struct {
    const char* sql;
    const char* text;
    std::vector<QString> names;
  } cases[] = {
      {"SELECT * FROM A WHERE CODIGO = :CODIGO", "SELECT * FROM A WHERE CODIGO = ?", {"CODIGO"}},
      {"X = :a AND Y = :B_1$ OR Z = :a", "X = ? AND Y = ? OR Z = ?", {"a", "B_1$", "a"}},
      {"V = ':NAO' || \":NAO\"", "V = ':NAO' || \":NAO\"", {}},
      {"V = 'it''s :NAO' AND W = :SIM", "V = 'it''s :NAO' AND W = ?", {"SIM"}},
      {"-- :NAO\nA = :SIM /* :NAO */", "-- :NAO\nA = ? /* :NAO */", {"SIM"}},
      {"A = ? AND B = :\"Nome Livre\"", "A = ? AND B = ?", {"", "Nome Livre"}},
      {"A = ':'||:X", "A = ':'||?", {"X"}},
      {"A = 1:", "A = 1:", {}},
  };
  // A repeated marker is listed once per use and a bare ? yields an empty name; quoted literals,
  // quoted identifiers, comments and a colon followed by nothing are left as they are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const ParsedSql parsed = ParseSqlParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.text, QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.names, c.names);
  }
}

TEST(ConnectionDefParams, ValuesAreFoundAndReplacedIgnoringCase) {
  TFDConnectionDefParams p;
  p.Add("DriverID=FB");
  p.Add("Database=");
  p.Add("Password=a=b");
  // SetValue replaces the existing Database line at its position, taking the new spelling of the
  // key, while an unknown key is appended; Values splits at the first = only, so a value may
  // contain =.
  p.SetValue("DataBase", "/dados/TABEXE.FDB");
  p.SetValue("Novo", "1");
  ASSERT_EQ(p.Count(), 4);
  EXPECT_EQ(p.Strings(1), "DataBase=/dados/TABEXE.FDB");
  EXPECT_EQ(p.Values("DATABASE"), "/dados/TABEXE.FDB");
  EXPECT_EQ(p.Values("password"), "a=b");
  EXPECT_EQ(p.Values("Ausente"), "");
  EXPECT_EQ(p.Text(), "DriverID=FB\r\nDataBase=/dados/TABEXE.FDB\r\nPassword=a=b\r\nNovo=1\r\n");
}
