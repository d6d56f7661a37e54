/*
 * Tests the suite's client dataset class. When it opens, it marks a surrogate-key field and a
 * partition field by name; it fills both on each new record, turns a partition parameter into an
 * integer input, and in design mode reports required fields left empty before a post.
 * ScriptedDraws replaces the source of temporary keys, so collisions can be forced and counted.
 * The DesignReport fixture captures message boxes through the platform's observer and sets the
 * process arguments that decide design mode. The last tests cover clones, fields made again after
 * a close, and provider rows the store cannot hold.
 */
#include "data/InterceptTclientdataset.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/dataset/TableQuery.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/os/Process.h"
#include "platform/ui/MessageBox.h"

using data::TClientDataSet;
using platform::dataset::DefaultProviderFlags;
using platform::dataset::TFieldType;
using platform::dataset::TParam;
using platform::dataset::TParamType;
using platform::dataset::TProviderFlag;
using platform::dataset::TProviderFlags;

namespace {

QString Str(const char* s) {
  return QString::fromUtf8(s);
}

// The exact flags expected on the chosen key and partition fields; every other field must keep the
// defaults.
const TProviderFlags kKeyFlags =
    TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey;

// Feeds the temporary-key draw from a list and counts the draws.
struct ScriptedDraws {
  // The hook belongs to the class, so it is shared by every dataset, and the destructor clears it.
  // this-> selects the member, because the constructor's parameter of the same name has been moved
  // from. Running out of values records a failure and returns 1 instead of reading an empty deque.
  explicit ScriptedDraws(std::deque<uint32_t> values) : values(std::move(values)) {
    TClientDataSet::SetKeyDrawForTesting([this] {
      ++count;
      if (this->values.empty()) {
        ADD_FAILURE() << "more draws than scripted";
        return 1u;
      }
      const uint32_t v = this->values.front();
      this->values.pop_front();
      return v;
    });
  }
  ~ScriptedDraws() { TClientDataSet::SetKeyDrawForTesting(nullptr); }
  std::deque<uint32_t> values;
  int count = 0;
};

// A dataset of the suite's class with the given columns, opened empty.
void Create(TClientDataSet& cds, std::initializer_list<std::pair<const char*, TFieldType>> cols) {
  // Definitions must be in place before CreateDataSet, which opens the dataset empty with fields
  // made from them.
  for (const auto& [name, type] : cols) cds.FieldDefs().Add(Str(name), type);
  cds.CreateDataSet();
}

void AddRow(TClientDataSet& cds, const char* field, const QVariant& value) {
  cds.Append();
  cds.FieldByName(Str(field)).SetValue(value);
  cds.Post();
}

}  // namespace

// Across these rows PK_AD_REQ and PK_ORIGEM are never chosen, and letter case is ignored. Among
// several candidates the first in field order wins: Pk_a over pk_b, and Db over DB.
TEST(SuiteClientDataSet, ChoosesTheKeyAndPartitionFieldsByName) {
  const struct {
    std::vector<const char*> columns;
    const char* key;        // the field marked in-key as the key, "" for none
    const char* partition;  // "" for none
  } cases[] = {
      {{"PK_AD_REQ", "PK_AUTORCAM", "DB"}, "PK_AUTORCAM", "DB"},
      {{"PK_AD_REQ", "PK_ORIGEM", "VALOR"}, "", ""},
      {{"pk_autorcam", "db"}, "pk_autorcam", "db"},
      {{"PK", "DBX", "PK_ORIGEM"}, "", ""},
      {{"NOME", "Pk_a", "pk_b", "Db", "DB"}, "Pk_a", "Db"},
  };
  for (const auto& c : cases) {
    TClientDataSet cds;
    for (const char* name : c.columns) cds.FieldDefs().Add(Str(name), TFieldType::ftInteger);
    cds.CreateDataSet();
    QStringList in_key;
    for (int i = 0; i < cds.FieldCount(); ++i) {
      // Any flag beyond or missing from the two exact sets fails the test.
      if (cds.Fields(i)->ProviderFlags() == kKeyFlags)
        in_key << cds.Fields(i)->FieldName();
      else
        EXPECT_EQ(cds.Fields(i)->ProviderFlags(), DefaultProviderFlags());
    }
    QStringList expected;
    if (*c.key) expected << Str(c.key);
    if (*c.partition) expected << Str(c.partition);
    EXPECT_EQ(in_key, expected) << c.columns.front();
  }
}

// With no data module registry set, the partition falls back to -1. Sorting the twenty keys and
// checking that std::unique removes nothing shows that none repeats.
TEST(SuiteClientDataSet, NewRecordsGetPartitionMinusOneAndAFreshNegativeKey) {
  TClientDataSet cds;
  Create(cds, {{"PK_AUTORCAM", TFieldType::ftInteger}, {"DB", TFieldType::ftInteger}});
  std::vector<int> keys;
  for (int i = 0; i < 20; ++i) {
    cds.Append();
    EXPECT_EQ(cds.FieldByName(Str("DB")).Value(), QVariant(-1)) << "no client registry";
    const QVariant key = cds.FieldByName(Str("PK_AUTORCAM")).Value();
    ASSERT_TRUE(key.isValid());
    EXPECT_LT(key.toInt(), 0);
    keys.push_back(key.toInt());
    cds.Post();
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

// The stored rows hold -5, -2 and -2147483647. OnNewRecord runs before the key is filled. A
// negative value not yet stored is kept without a draw, a stored one is redrawn until the result
// is free, and a positive one is left alone. Every append is cancelled, so the count stays at
// three.
TEST(SuiteClientDataSet, KeepsAUniqueKeyRedrawsOnCollisionAndLeavesPositiveKeys) {
  TClientDataSet cds;
  Create(cds, {{"PK_X", TFieldType::ftLargeint}, {"DB", TFieldType::ftInteger}});
  AddRow(cds, "PK_X", -5);
  AddRow(cds, "PK_X", -2);
  AddRow(cds, "PK_X", qlonglong(-2147483647));
  cds.OnNewRecord = [](platform::dataset::TClientDataSet& d) {
    d.FieldByName(Str("PK_X")).SetAsInteger(-6);
  };
  {
    ScriptedDraws none({});
    cds.Append();
    EXPECT_EQ(cds.FieldByName(Str("PK_X")).AsLargeInt(), -6) << "a unique negative key is kept";
    EXPECT_EQ(none.count, 0);
    cds.Cancel();
  }
  cds.OnNewRecord = [](platform::dataset::TClientDataSet& d) {
    d.FieldByName(Str("PK_X")).SetAsInteger(-5);
    d.FieldByName(Str("DB")).SetAsInteger(8);
  };
  {
    // -5 is taken; 2 reads as -2 (taken), 4294967294 as -2 again (taken), 2147483647 as
    // -2147483647 (taken), 2147483648 as the lowest 32-bit value (free).
    ScriptedDraws draws({2, 4294967294u, 2147483647u, 2147483648u});
    cds.Append();
    EXPECT_EQ(draws.count, 4);
    EXPECT_EQ(cds.FieldByName(Str("PK_X")).AsLargeInt(), -2147483648LL);
    EXPECT_EQ(cds.FieldByName(Str("DB")).AsInteger(), 8) << "a partition already set stays";
    cds.Cancel();
  }
  cds.OnNewRecord = [](platform::dataset::TClientDataSet& d) {
    d.FieldByName(Str("PK_X")).SetAsInteger(7);
  };
  {
    ScriptedDraws none({});
    cds.Append();
    EXPECT_EQ(cds.FieldByName(Str("PK_X")).AsLargeInt(), 7);
    EXPECT_EQ(none.count, 0);
    cds.Cancel();
  }
  EXPECT_EQ(cds.RecordCount(), 3);
}

// The text key "abc" survives the append unchanged, with no exception, while the text partition
// still receives -1, read back as "-1".
TEST(SuiteClientDataSet, ADefaultThatCannotBeSetLeavesTheRecordAsItIs) {
  TClientDataSet cds;
  Create(cds, {{"PK_T", TFieldType::ftString}, {"DB", TFieldType::ftString}});
  cds.OnNewRecord = [](platform::dataset::TClientDataSet& d) {
    d.FieldByName(Str("PK_T")).SetAsString(Str("abc"));
  };
  cds.Append();
  EXPECT_EQ(cds.FieldByName(Str("PK_T")).AsString(), "abc");
  EXPECT_EQ(cds.FieldByName(Str("DB")).AsString(), "-1");
}

// "Db" matches the partition name in any letter case. At CreateDataSet it becomes an integer input
// of -1, replacing its text value and its unknown type.
TEST(SuiteClientDataSet, PartitionParameterBecomesAnIntegerInputOfMinusOne) {
  TClientDataSet cds;
  TParam& db = cds.Params().CreateParam(TFieldType::ftString, Str("Db"), TParamType::ptUnknown);
  db.SetValue(Str("abc"));
  TParam& other = cds.Params().CreateParam(TFieldType::ftString, Str("DBX"), TParamType::ptUnknown);
  other.SetValue(Str("x"));
  Create(cds, {{"A", TFieldType::ftInteger}});
  EXPECT_EQ(db.ParamType(), TParamType::ptInput);
  EXPECT_EQ(db.DataType(), TFieldType::ftInteger);
  EXPECT_EQ(db.Value(), QVariant(-1));
  EXPECT_EQ(other.Value(), QVariant(Str("x")));
}

namespace {

// Every message box shown goes into boxes. TearDown clears the observer and the arguments, so
// later tests run outside design mode. Prepare leaves cdsLeis in insert mode with three required
// fields and one optional field.
class DesignReport : public testing::Test {
 protected:
  void SetUp() override {
    platform::ui::SetMessageBoxObserver(
        [this](const platform::ui::MessageBoxRecord& box) { boxes.push_back(box); });
  }
  void TearDown() override {
    platform::ui::SetMessageBoxObserver(nullptr);
    platform::os::SetCommandLineArguments({});
  }
  void Prepare(TClientDataSet& cds) {
    cds.SetName(Str("cdsLeis"));
    cds.FieldDefs().Add(Str("PK_AUTORCAM"), TFieldType::ftInteger, 0, true);
    cds.FieldDefs().Add(Str("LEI"), TFieldType::ftString, 20, true);
    cds.FieldDefs().Add(Str("TIPOLEI"), TFieldType::ftString, 3, true);
    cds.FieldDefs().Add(Str("OBS"), TFieldType::ftString, 20, false);
    cds.CreateDataSet();
    cds.Append();
  }
  std::vector<platform::ui::MessageBoxRecord> boxes;
};

}  // namespace

TEST_F(DesignReport, ListsRequiredFieldsLeftEmptyOnlyInDesignMode) {
  platform::os::SetCommandLineArguments({Str("X"), Str("design")});
  TClientDataSet cds;
  Prepare(cds);
  // The box lists only LEI and TIPOLEI: the append gave PK_AUTORCAM a temporary key, and OBS is
  // optional. The report does not stop the post, which then fails on the empty fields.
  EXPECT_THROW(cds.Post(), platform::db::EDatabaseError) << "the post goes on and fails";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            Str("** ANALISE APENAS EM DESIGN        **\r** CAMPOS REQUERIDOS SEM PREENCHER **\r"
                "**cdsLeis**\rLEI()\rTIPOLEI()\r"));
  EXPECT_EQ(boxes[0].icon, "none");

  boxes.clear();
  cds.FieldByName(Str("LEI")).SetAsString(Str("1/2020"));
  cds.FieldByName(Str("TIPOLEI")).SetAsString(Str("PPA"));
  cds.Post();
  EXPECT_TRUE(boxes.empty()) << "nothing left empty, no box";
}

TEST_F(DesignReport, StaysSilentOutsideDesignMode) {
  // No arguments, a capitalised "Design", or "design" as the first argument all leave design mode
  // off: each post still fails, but no box is shown.
  for (const QStringList& args :
       {QStringList{}, QStringList{Str("X"), Str("Design")}, QStringList{Str("design")}}) {
    platform::os::SetCommandLineArguments(args);
    TClientDataSet cds;
    Prepare(cds);
    EXPECT_THROW(cds.Post(), platform::db::EDatabaseError);
  }
  EXPECT_TRUE(boxes.empty());
}

// The clone shares the source's records but marks its own key field. Its append draws a key
// distinct from the stored -3, and its post goes into the shared data.
TEST(SuiteClientDataSet, ClonesAreOfTheSuiteClassWithTheirOwnKeyField) {
  TClientDataSet cds;
  Create(cds, {{"PK_A", TFieldType::ftInteger}});
  AddRow(cds, "PK_A", -3);
  TClientDataSet clone;
  clone.CloneCursor(cds, true);
  EXPECT_EQ(clone.FieldByName(Str("PK_A")).ProviderFlags(), kKeyFlags);
  clone.Append();
  EXPECT_LT(clone.FieldByName(Str("PK_A")).AsInteger(), 0);
  EXPECT_NE(clone.FieldByName(Str("PK_A")).AsInteger(), -3);
  clone.Post();
  EXPECT_EQ(cds.RecordCount(), 2);
}

// After Close the next open has only a persistent NOME. The key field is made again so that
// appends still get a temporary key; the partition field is not.
TEST(SuiteClientDataSet, KeyFieldIsSoughtAgainWhenGoneThePartitionFieldNever) {
  TClientDataSet cds;
  Create(cds, {{"PK_A", TFieldType::ftInteger},
               {"DB", TFieldType::ftInteger},
               {"NOME", TFieldType::ftString}});
  cds.Close();  // the field objects made at the open go with it
  ASSERT_EQ(cds.FieldCount(), 0);
  cds.CreateField(Str("NOME"));
  cds.CreateDataSet();
  EXPECT_NE(cds.FindField(Str("PK_A")), nullptr) << "the key field is made again";
  EXPECT_EQ(cds.FindField(Str("DB")), nullptr) << "the partition field, once found, is not";
  cds.Append();
  EXPECT_LT(cds.FieldByName(Str("PK_A")).AsInteger(), 0);
  cds.FieldByName(Str("NOME")).SetAsString(Str("x"));
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 1);
}

// The second row has "x" in an integer column. The open skips that row without raising and keeps
// the other rows in their order.
TEST(SuiteClientDataSet, RowsTheStoreRejectsAreLeftOutWithoutFailingTheOpen) {
  test_support::TableQuery query;
  query.columns = {platform::dataset::TFieldDef(Str("PK_LEI"), TFieldType::ftInteger, 0, false),
                   platform::dataset::TFieldDef(Str("LEI"), TFieldType::ftString, 20, false)};
  query.rows = {{5, Str("12/2021")}, {Str("x"), Str("not a number")}, {6, Str("13/2021")}};
  platform::dataset::TDataSetProvider provider;
  provider.SetDataSet(&query);
  TClientDataSet cds;
  cds.SetProvider(&provider);
  cds.Open();
  EXPECT_EQ(cds.RecordCount(), 2);
  QStringList laws;
  for (cds.First(); !cds.Eof(); cds.Next()) laws << cds.FieldByName(Str("LEI")).AsString();
  EXPECT_EQ(laws, QStringList({"12/2021", "13/2021"}));
}
