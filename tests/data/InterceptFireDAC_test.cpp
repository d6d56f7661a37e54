/*
 * Tests how the suite's query class treats surrogate-key and partition columns, and how
 * command-line switches turn that treatment off. ReadAnalysisSwitches turns an argument list into
 * switches, KeyFieldRulesApply decides from them whether the rules hold, and IsSurrogateKeyName
 * and IsPartitionName pick the columns the rules touch. The fixture tests open real database
 * tables and check that the required marks, in-key flags and column uniqueness are cleared on
 * those columns only. ProcessAnalysisSwitches reads the running process's own arguments, so the
 * last test starts a separate probe program for each argument list and compares the column lines
 * it prints.
 */
#include "data/InterceptFireDAC.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "FirebirdFixture.h"
#include "data/AnalysisSwitches.h"
#include "support/TempDir.h"

using namespace data;
using platform::db::TFieldAttribute;
using platform::db::TFieldLifeCycle;
using platform::db::TProviderFlag;
using test_support::TempDir;

// Only the second entry turns design mode on, and only when it is exactly "design": "Design" does
// not, and neither does "design" in first place. In design mode the rules come back only when the
// third entry is exactly "ignorapk". Outside design mode a third entry changes nothing.
TEST(AnalysisSwitches, DesignModeSkipsTheKeyRulesUnlessOverridden) {
  const struct {
    QStringList arguments;
    bool design;
    bool rules_apply;
  } cases[] = {
      {{}, false, true},
      {{"KOVA8"}, false, true},
      {{"KOVA8", "design"}, true, false},
      {{"KOVA8", "design", "ignorapk"}, true, true},
      {{"KOVA8", "Design"}, false, true},
      {{"KOVA8", "design", "IGNORAPK"}, true, false},
      {{"design", "x", "ignorapk"}, false, true},
      {{"KOVA8", "x", "ignorapk"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const AnalysisSwitches s = ReadAnalysisSwitches(c.arguments);
    EXPECT_EQ(s.design, c.design);
    EXPECT_EQ(KeyFieldRulesApply(s), c.rules_apply);
  }
}

// A name that begins with "PK_", in any letter case, is a key name, while "PK", "PKX" and "XPK_A"
// are not. A partition name must be exactly "DB" in any case, so "DBX" and "D_B" fail.
TEST(AnalysisSwitches, KeyAndPartitionNamesIgnoreLetterCase) {
  const struct {
    const char* name;
    bool key;
    bool partition;
  } cases[] = {{"PK_AUTORCAM", true, false}, {"pk_autorcam", true, false}, {"Pk_x", true, false},
               {"PK", false, false},         {"PKX", false, false},        {"XPK_A", false, false},
               {"DB", false, true},          {"db", false, true},          {"DBX", false, false},
               {"D_B", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSurrogateKeyName(c.name), c.key);
    EXPECT_EQ(IsPartitionName(c.name), c.partition);
  }
}

namespace {

// Each test gets a fresh database file. AUTORCAM holds key and partition columns, both upper case
// and quoted lower case, next to look-alikes (DBX, PK) that must stay untouched. CODIGOS has a
// primary key whose name lacks the prefix, beside a unique PK_ column.
class SuiteQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    db_ = tmp_.file("SUITE.FDB");
    test_support::CreateDatabase(
        db_, {"CREATE TABLE AUTORCAM (PK_AUTORCAM INTEGER NOT NULL PRIMARY KEY, "
              "DB SMALLINT NOT NULL, \"pk_lower\" INTEGER NOT NULL, \"db\" INTEGER NOT NULL, "
              "DBX INTEGER NOT NULL, PK INTEGER NOT NULL, NOME VARCHAR(20) NOT NULL)",
              "CREATE TABLE CODIGOS (CODIGO INTEGER NOT NULL PRIMARY KEY, PK_REF INTEGER UNIQUE)"});
    con_.Params().Add("Database=" + db_);
    con_.Params().Add("User_Name=DBUKOVA8");
    q_.SetConnection(&con_);
  }
  TempDir tmp_;
  QString db_;
  TFDConnection con_;
  TFDQuery q_;
};

}  // namespace

// The test program has no "design" argument, so the rules apply to its queries.
TEST_F(SuiteQueryTest, KeyAndPartitionColumnsAreNotRequired) {
  ASSERT_TRUE(KeyFieldRulesApply(ProcessAnalysisSwitches()));
  q_.SetSQL("SELECT * FROM AUTORCAM");
  q_.Open();
  const struct {
    const char* name;
    bool required;
  } cases[] = {{"PK_AUTORCAM", false}, {"DB", false}, {"pk_lower", false}, {"db", false},
               {"DBX", true},          {"PK", true},  {"NOME", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::db::TFieldDef* def = q_.FieldDefs().Find(c.name);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Required, c.required);
    // The definition's flag, its attribute set and the opened field's own flag must all agree.
    EXPECT_EQ(def->Attributes.Contains(TFieldAttribute::faRequired), c.required);
    EXPECT_EQ(q_.FieldByName(c.name)->Required(), c.required);
  }

  // In design mode without the override the definitions stay as the engine gave them.
  platform::db::TFDQuery plain;
  plain.SetConnection(&con_);
  plain.SetSQL("SELECT * FROM AUTORCAM");
  plain.Open();
  ApplyNotRequiredRule(plain.FieldDefs(),
                       KeyFieldRulesApply(ReadAnalysisSwitches({"M", "design"})));
  EXPECT_TRUE(plain.FieldDefs().Find("PK_AUTORCAM")->Required);
  ApplyNotRequiredRule(plain.FieldDefs(), true);
  EXPECT_FALSE(plain.FieldDefs().Find("PK_AUTORCAM")->Required);
  EXPECT_TRUE(plain.FieldDefs().Find("PK")->Required);
}

TEST_F(SuiteQueryTest, SurrogateKeysLeaveTheKeyFlagsAndUniqueness) {
  q_.SetSQL("SELECT A.PK_AUTORCAM, C.CODIGO, C.PK_REF FROM AUTORCAM A, CODIGOS C");
  q_.Open();
  // When the automatic life cycle is asked for, PK_AUTORCAM loses both its in-key flag and its
  // column's uniqueness, and PK_REF loses only uniqueness. CODIGO, a primary key without the
  // prefix, keeps both, and pfInUpdate stays on every field.
  q_.SetFieldAttributes({TFieldLifeCycle::lcAutomatic}, q_.Fields());
  const struct {
    const char* name;
    bool in_key;
    bool unique;
  } cases[] = {{"PK_AUTORCAM", false, false}, {"CODIGO", true, true}, {"PK_REF", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::db::TField* f = q_.FieldByName(c.name);
    EXPECT_EQ(f->ProviderFlags().Contains(TProviderFlag::pfInKey), c.in_key);
    EXPECT_TRUE(f->ProviderFlags().Contains(TProviderFlag::pfInUpdate));
    EXPECT_EQ(q_.GetFieldColumn(f)->Unique, c.unique);
  }
  // Fields outside the life cycles asked for keep their columns' attributes.
  q_.Close();
  q_.Open();
  q_.SetFieldAttributes({TFieldLifeCycle::lcPersistent}, q_.Fields());
  EXPECT_TRUE(q_.GetFieldColumn(q_.FieldByName("PK_REF"))->Unique);
}

namespace {

// Runs the probe program with `arguments` on its command line; its lines, or the failure.
std::string ProbeStartedWith(const QString& database, const QStringList& arguments) {
  QProcess probe;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The database path travels in the environment, so the argument list carries only the switches
  // under test.
  environment.insert(QStringLiteral("SONDA_BASE_DADOS"), database);
  probe.setProcessEnvironment(environment);
  probe.start(QStringLiteral(DESIGN_QUERY_PROBE_PATH), arguments);
  // A hung probe stops after 60 seconds. A crash or a nonzero exit returns its standard error
  // text, which then fails the comparison with a readable reason.
  if (!probe.waitForFinished(60000)) return "probe did not finish";
  if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
    return "probe failed: " + probe.readAllStandardError().toStdString();
  return probe.readAllStandardOutput().toStdString();
}

}  // namespace

// The switches are the process's own: each row is a program started with those arguments.
TEST(AnalysisSwitches, QueryClassInAProgramStartedWithTheSwitches) {
  TempDir tmp;
  const QString db = tmp.file("SUITE.FDB");
  test_support::CreateDatabase(
      db, {"CREATE TABLE AUTORCAM (PK_AUTORCAM INTEGER NOT NULL PRIMARY KEY, "
           "DB SMALLINT NOT NULL, \"db\" INTEGER NOT NULL, NOME VARCHAR(20) NOT NULL, "
           "OBS VARCHAR(10))"});
  // Name, required, in key, unique column.
  const std::string as_the_engine_gave =
      "PK_AUTORCAM R K U\nDB R - -\ndb R - -\nNOME R - -\nOBS - - -\n";
  // With the rules applied, R, K and U are stripped from PK_AUTORCAM, DB and the quoted db. NOME
  // keeps R, and the nullable OBS has no mark either way.
  const std::string key_rules_applied =
      "PK_AUTORCAM - - -\nDB - - -\ndb - - -\nNOME R - -\nOBS - - -\n";
  const struct {
    QStringList arguments;
    const std::string& expected;
  } cases[] = {
      {{"KOVA8", "design"}, as_the_engine_gave},
      {{"KOVA8", "design", "ignorapk"}, key_rules_applied},
      {{"KOVA8", "design", "IGNORAPK"}, as_the_engine_gave},
      {{"KOVA8", "Design"}, key_rules_applied},
      {{"KOVA8", "design", "ignorapk", "x"}, key_rules_applied},
      {{"design", "KOVA8"}, key_rules_applied},
      {{"KOVA8"}, key_rules_applied},
  };
  // {"design", "KOVA8"} applies the rules because "design" must come second. A fourth argument
  // after "ignorapk" is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(ProbeStartedWith(db, c.arguments), c.expected);
  }
}
