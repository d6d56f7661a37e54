/*
 * Tests TClientDataSet as an in-memory table. Rows are either built with FieldDefs, CreateDataSet,
 * Append and Post, or fetched through a TDataSetProvider from a TableQuery. The tests then read
 * them in index order, search them with FindKey, clone them and reopen them. StepDataSet logs each
 * virtual step a subclass sees, so the order of hooks and handlers during open and post can be
 * checked. The provider tests check both what reaches the query (texts, parameters, opens,
 * executions) and what the provider refuses to run.
 */
#include "platform/dataset/ClientDataSet.h"

#include <gtest/gtest.h>

#include "TableQuery.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/rtl/Exception.h"

using namespace platform::dataset;
using platform::db::EDatabaseError;
using test_support::TableQuery;

namespace {

QString Str(const char* s) {
  return QString::fromUtf8(s);
}

// Parameters of the suite: module, name, value; rows added out of order.
void FillConfig(TClientDataSet& cds) {
  cds.FieldDefs().Add(Str("MODULO"), TFieldType::ftString, 20, true);
  cds.FieldDefs().Add(Str("PARAMETRO"), TFieldType::ftString, 40, true);
  cds.FieldDefs().Add(Str("VALOR"), TFieldType::ftString, 100);
  cds.CreateDataSet();
  // VALOR numbers the rows 1 to 5, so any order can be read off the VALOR column.
  const char* rows[][3] = {{"TES", "B", "3"},
                           {"CTB", "Z", "1"},
                           {"TES", "A", "2"},
                           {"CTB", "a", "4"},
                           {"ctb", "A", "5"}};
  for (auto& r : rows) {
    cds.Append();
    cds.FieldByName(Str("MODULO")).SetAsString(Str(r[0]));
    cds.FieldByName(Str("PARAMETRO")).SetAsString(Str(r[1]));
    cds.FieldByName(Str("VALOR")).SetAsString(Str(r[2]));
    cds.Post();
  }
}

QStringList Column(TClientDataSet& cds, const char* name) {
  QStringList values;
  // Walks from First to Eof, leaving the cursor past the last record.
  for (cds.First(); !cds.Eof(); cds.Next()) values << cds.FieldByName(Str(name)).AsString();
  return values;
}

}  // namespace

TEST(ClientDataSet, OrdersByFieldNamesAndFindsExactKeys) {
  TClientDataSet cds;
  FillConfig(cds);
  EXPECT_EQ(Column(cds, "VALOR"), QStringList({"3", "1", "2", "4", "5"})) << "order of adding";

  cds.SetIndexFieldNames(Str("MODULO;PARAMETRO"));
  // The ordering is case-sensitive with capitals first: CTB < TES < ctb, and within CTB, Z < a.
  // That gives 1, 4, 2, 3, 5.
  EXPECT_EQ(Column(cds, "VALOR"), QStringList({"1", "4", "2", "3", "5"}));

  EXPECT_TRUE(cds.FindKey({Str("TES"), Str("A")}));
  EXPECT_EQ(cds.FieldByName(Str("VALOR")).AsString(), "2");
  EXPECT_TRUE(cds.FindKey({Str("CTB"), Str("a")}));
  EXPECT_EQ(cds.FieldByName(Str("VALOR")).AsString(), "4");
  // CTB holds only Z and a, so CTB/A misses.
  EXPECT_FALSE(cds.FindKey({Str("CTB"), Str("A")})) << "letter case counts";
  EXPECT_FALSE(cds.FindKey({Str("XYZ"), Str("A")}));
  EXPECT_EQ(cds.FieldByName(Str("VALOR")).AsString(), "4") << "a miss leaves the cursor";
  // A single value searches on MODULO alone and lands on TES/A, which comes before TES/B.
  EXPECT_TRUE(cds.FindKey({Str("TES")})) << "leading fields only";
  EXPECT_EQ(cds.FieldByName(Str("VALOR")).AsString(), "2") << "first of the equal keys";

  // Each of these raises EDatabaseError: more key values than index fields, an unknown index
  // field, and FindKey with no index set.
  EXPECT_THROW(cds.FindKey({Str("a"), Str("b"), Str("c")}), EDatabaseError);
  EXPECT_THROW(cds.SetIndexFieldNames(Str("MODULO;NADA")), EDatabaseError);
  cds.SetIndexFieldNames(QString());
  EXPECT_THROW(cds.FindKey({Str("TES")}), EDatabaseError);
}

TEST(ClientDataSet, PostChecksRequiredFieldsAndNewRecordsStartNull) {
  TClientDataSet cds;
  cds.SetName(Str("cdsTeste"));
  cds.FieldDefs().Add(Str("PK_X"), TFieldType::ftInteger, 0, true);
  cds.FieldDefs().Add(Str("NOME"), TFieldType::ftString, 10);
  cds.CreateDataSet();
  ASSERT_EQ(cds.FieldCount(), 2);
  // Fields made by CreateDataSet get the default provider flags and take Required from the
  // definition's fourth argument.
  EXPECT_EQ(cds.Fields(0)->ProviderFlags(), DefaultProviderFlags());
  EXPECT_TRUE(cds.Fields(0)->Required());

  // Setting a value outside Append or Edit is refused.
  EXPECT_THROW(cds.Fields(0)->SetAsInteger(1), EDatabaseError) << "not editing";
  cds.Append();
  EXPECT_TRUE(cds.Fields(0)->IsNull());
  EXPECT_EQ(cds.Fields(1)->AsString(), "");
  // A new record's fields start null, yet they read as "" and 0.
  EXPECT_EQ(cds.Fields(0)->AsInteger(), 0);
  try {
    cds.Post();
    FAIL() << "posted a null required field";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'PK_X' must have a value") << "no dataset name in front";
  }
  EXPECT_THROW(cds.Fields(0)->SetAsString(Str("x1")), platform::rtl::EConvertError);
  // -8 arrives as a 64-bit value and is stored as the column's int, so Value() equals
  // QVariant(-8).
  cds.Fields(0)->SetAsLargeInt(-8);
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 1);
  EXPECT_EQ(cds.Fields(0)->Value(), QVariant(-8));
  EXPECT_TRUE(cds.Fields(1)->IsNull());

  // Edit then Post changes the same record in place, so the count stays at 1.
  cds.Edit();
  cds.Fields(1)->SetAsString(Str("d'Ávila"));
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 1);
  EXPECT_EQ(cds.Fields(1)->AsString(), Str("d'Ávila"));
  EXPECT_THROW(cds.FieldByName(Str("OUTRO")), EDatabaseError);
}

TEST(ClientDataSet, CloneSharesRecordsButNotPendingOnes) {
  TClientDataSet cds;
  FillConfig(cds);
  cds.SetIndexFieldNames(Str("PARAMETRO"));
  ASSERT_TRUE(cds.FindKey({Str("Z")}));

  TClientDataSet same_view, reset;
  // false keeps the source's index and current record; true gives the clone no index and a reset
  // cursor, so it reads in the order rows were added.
  same_view.CloneCursor(cds, false);
  reset.CloneCursor(cds, true);
  EXPECT_EQ(same_view.IndexFieldNames(), "PARAMETRO");
  EXPECT_EQ(same_view.FieldByName(Str("VALOR")).AsString(), "1") << "on the source's record";
  EXPECT_EQ(reset.IndexFieldNames(), "");
  EXPECT_EQ(Column(reset, "VALOR"), QStringList({"3", "1", "2", "4", "5"}));

  cds.Append();
  cds.FieldByName(Str("MODULO")).SetAsString(Str("NOVO"));
  cds.FieldByName(Str("PARAMETRO")).SetAsString(Str("0"));
  // The appended record is not yet in the shared data. The clone neither counts it nor finds it
  // until Post.
  EXPECT_EQ(reset.RecordCount(), 5) << "a record not yet posted is not in the data";
  reset.SetIndexFieldNames(Str("PARAMETRO"));
  EXPECT_FALSE(reset.FindKey({Str("0")}));
  cds.Post();
  EXPECT_TRUE(reset.FindKey({Str("0")})) << "posted through the source, seen by the clone";
  EXPECT_EQ(reset.FieldByName(Str("MODULO")).AsString(), "NOVO");

  cds.Close();
  // same_view still holds all 6 records after the source closes.
  EXPECT_EQ(same_view.RecordCount(), 6) << "the clone keeps the records when the source closes";
  TClientDataSet closed;
  // cds is closed by now, so cloning from it is refused.
  EXPECT_THROW(closed.CloneCursor(cds, true), EDatabaseError);
}

namespace {

// Records the virtual steps as a derived class sees them.
class StepDataSet : public TClientDataSet {
 public:
  using TClientDataSet::TClientDataSet;
  QStringList steps;
  bool ignore_store_code = false;

 protected:
  // Each override calls the base first and then logs, so a handler run by the base appears before
  // the step's own entry.
  void CreateFields() override {
    TClientDataSet::CreateFields();
    steps << QStringLiteral("fields:%1").arg(FieldCount());
  }
  void DoBeforeOpen() override {
    TClientDataSet::DoBeforeOpen();
    steps << "before-open";
  }
  void DoAfterOpen() override {
    TClientDataSet::DoAfterOpen();
    steps << "after-open";
  }
  void DoOnNewRecord() override {
    TClientDataSet::DoOnNewRecord();
    steps << "new-record";
  }
  void DoBeforePost() override {
    TClientDataSet::DoBeforePost();
    steps << "before-post";
  }
  // Logs the packet's row count. With ignore_store_code set, the packet goes to AppendData instead
  // of the base method, which rejects rows that do not fit.
  void AddDataPacket(const TDataPacket& packet) override {
    steps << QStringLiteral("packet:%1").arg(packet.rows.size());
    if (ignore_store_code)
      AppendData(packet);
    else
      TClientDataSet::AddDataPacket(packet);
  }
};

void FillTable(TableQuery& query) {
  query.columns = {TFieldDef(Str("PK_AUTORCAM"), TFieldType::ftInteger, 0, true),
                   TFieldDef(Str("LEI"), TFieldType::ftString, 20, false)};
  // The third row puts "x" into the integer column, so it cannot be stored; the second row is all
  // null.
  query.rows = {{5, Str("12/2021")}, {QVariant(), QVariant()}, {Str("x"), Str("bad")}};
}

}  // namespace

TEST(ClientDataSet, OpensThroughItsProviderRunningTheStepsInOrder) {
  TableQuery query;
  FillTable(query);
  // Dropping the bad row lets the open succeed with two records.
  query.rows.pop_back();
  TDataSetProvider provider;
  provider.SetDataSet(&query);
  provider.SetOptions(TProviderOption::poAllowCommandText);
  StepDataSet cds;
  cds.SetProvider(&provider);
  cds.SetCommandText(Str("SELECT PK_AUTORCAM, LEI FROM AUTORCAM WHERE DB = :DB"));
  cds.Params().CreateParam(TFieldType::ftInteger, Str("DB"), TParamType::ptInput).SetValue(3);
  // One handler logs "handler" for BeforeOpen, AfterOpen and OnNewRecord alike.
  cds.BeforeOpen = [](TClientDataSet& d) { static_cast<StepDataSet&>(d).steps << "handler"; };
  cds.AfterOpen = cds.BeforeOpen;
  cds.OnNewRecord = cds.BeforeOpen;

  cds.Open();
  // The 2-row packet arrives before any field exists, the 2 fields are made afterwards, and
  // AfterOpen comes last.
  EXPECT_EQ(cds.steps, QStringList({"handler", "before-open", "packet:2", "fields:2", "handler",
                                    "after-open"}));
  EXPECT_EQ(query.command_texts, QStringList({cds.CommandText()}));
  EXPECT_EQ(query.params.value("DB"), QVariant(3));
  EXPECT_FALSE(query.Active()) << "the provider closes the query it opened";
  EXPECT_EQ(cds.RecordCount(), 2);
  EXPECT_EQ(cds.FieldByName(Str("PK_AUTORCAM")).AsInteger(), 5);
  EXPECT_TRUE(cds.FieldDefs()[0].Required());
  EXPECT_FALSE(cds.FieldDefs()[1].Required());

  cds.steps.clear();
  cds.Append();
  cds.FieldByName(Str("PK_AUTORCAM")).SetAsInteger(9);
  cds.Post();
  // No BeforePost handler is set, so only the override logs before-post.
  EXPECT_EQ(cds.steps, QStringList({"handler", "new-record", "before-post"}));

  cds.Close();
  EXPECT_EQ(cds.FieldCount(), 0) << "fields made at open go with the close";
  EXPECT_THROW(cds.First(), EDatabaseError);
  cds.Open();
  // Reopening opens the query again and drops the record that was appended only in memory.
  EXPECT_EQ(query.opens, 2) << "reopening fetches again";
  EXPECT_EQ(cds.RecordCount(), 2) << "records added in memory are not in the query";
}

TEST(ClientDataSet, RejectedPacketRowsFailTheOpenUnlessTheCodeIsIgnored) {
  TableQuery query;
  FillTable(query);
  TDataSetProvider provider;
  provider.SetDataSet(&query);
  StepDataSet cds;
  cds.SetProvider(&provider);
  // The base AddDataPacket refuses the packet because of the "x" row, so the dataset stays closed.
  EXPECT_THROW(cds.Open(), EDatabaseError);
  EXPECT_FALSE(cds.Active());

  cds.ignore_store_code = true;
  cds.Open();
  EXPECT_EQ(cds.RecordCount(), 2) << "the row that did not fit is left out, the rest kept";
}

TEST(ClientDataSet, ProviderRefusesCommandTextItIsNotAllowedToRun) {
  TableQuery query;
  FillTable(query);
  TDataSetProvider provider;
  provider.SetName(Str("dspTeste"));
  provider.SetDataSet(&query);
  TClientDataSet cds;
  cds.SetProvider(&provider);
  cds.SetCommandText(Str("DELETE FROM AUTORCAM"));
  // Without poAllowCommandText, both Open and Execute refuse the text before it reaches the query.
  EXPECT_THROW(cds.Open(), EDatabaseError);
  EXPECT_THROW(cds.Execute(), EDatabaseError);
  EXPECT_TRUE(query.command_texts.isEmpty());
  EXPECT_TRUE(query.executed.isEmpty());

  provider.SetOptions(TProviderOption::poAllowCommandText);
  cds.Execute();
  EXPECT_EQ(query.executed, QStringList({"DELETE FROM AUTORCAM"}));

  // A failing query open surfaces as EDatabaseError and leaves the dataset inactive. A dataset
  // with no provider cannot open at all.
  query.fail_on_open = true;
  cds.SetCommandText(Str("SELECT * FROM NADA"));
  EXPECT_THROW(cds.Open(), EDatabaseError);
  EXPECT_FALSE(cds.Active());
  TClientDataSet orphan;
  EXPECT_THROW(orphan.Open(), EDatabaseError);
}

TEST(ClientDataSet, FieldsMadeBeforeOpenStayAcrossAClose) {
  TClientDataSet cds;
  cds.FieldDefs().Add(Str("PK_A"), TFieldType::ftLargeint);
  cds.FieldDefs().Add(Str("DB"), TFieldType::ftInteger);
  // CreateField before open makes a persistent field matched to DB regardless of case. Its FieldNo
  // stays 0 until the open binds it.
  TField& db = cds.CreateField(Str("db"));
  EXPECT_EQ(db.FieldNo(), 0);
  cds.CreateDataSet();
  EXPECT_EQ(cds.FieldCount(), 1) << "existing fields are not made again";
  // After CreateDataSet, FieldNo is the field's 1-based position among the definitions, and DB is
  // second.
  EXPECT_EQ(db.FieldNo(), 2);
  TField& pk = cds.CreateField(Str("PK_A"));
  EXPECT_EQ(pk.FieldNo(), 1);
  cds.Append();
  // -4,294,967,294 needs more than 32 bits, so this checks that ftLargeint keeps the whole value.
  pk.SetAsLargeInt(-4294967294LL);
  db.SetAsInteger(3);
  cds.Post();
  EXPECT_EQ(pk.AsLargeInt(), -4294967294LL);
  cds.Close();
  // Both fields came from CreateField, so they survive Close, but their values are gone.
  EXPECT_EQ(cds.FieldCount(), 2);
  EXPECT_TRUE(db.IsNull());
  EXPECT_THROW(cds.CreateField(Str("NADA")), EDatabaseError);
}
