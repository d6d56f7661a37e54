// The suite's client dataset reading a real suite database through its provider, with the
// partition of the client registry in the data module.
#include <gtest/gtest.h>

#include "FirebirdFixture.h"
#include "data/BaseDados.h"
#include "data/ClasseCadCli.h"
#include "data/InterceptFireDAC.h"
#include "data/InterceptTclientdataset.h"
#include "data/QueryProviderSource.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/os/Process.h"
#include "platform/ui/MessageBox.h"
#include "support/TempDir.h"

using namespace platform::dataset;

namespace {

QString Str(const char* s) {
  return QString::fromUtf8(s);
}

// A real database file holds the tables the registry reads and three AUTORCAM rows, two of them in
// partition 3. The dataset reaches the suite's query through QueryProviderSource and a provider
// that accepts command text. Its parameter is created as "db" of unknown type, while the SQL names
// :DB.
class RegistryDataSetTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString path = tmp_.file("KOVA.FDB");
    test_support::CreateDatabase(
        path,
        {"CREATE TABLE VERSAO (NROSCRIPT INTEGER)", "INSERT INTO VERSAO VALUES (15344)",
         "CREATE TABLE CADCLI (DB INTEGER, EST VARCHAR(2), MEXER VARCHAR(4), CGC VARCHAR(18), "
         "CLNT1 VARCHAR(80), CONTROLE_RESERVA VARCHAR(1), CID VARCHAR(30), SEMXML VARCHAR(1), "
         "CICLO_PPA INTEGER, PCASP VARCHAR(1), CIDADE_IBGE VARCHAR(7), CARREGA_XML VARCHAR(1), "
         "EMPRESA INTEGER, ENDERE VARCHAR(60), ORDCRE VARCHAR(1))",
         "CREATE TABLE TABEMPRESA (EMPRESA INTEGER, TIPO INTEGER)",
         "CREATE TABLE AUTORCAM (PK_AD_REQ INTEGER NOT NULL, PK_AUTORCAM INTEGER NOT NULL "
         "PRIMARY KEY, DB INTEGER NOT NULL, LEI VARCHAR(20) NOT NULL)",
         "INSERT INTO AUTORCAM VALUES (1, 11, 1, '100/2017')",
         "INSERT INTO AUTORCAM VALUES (1, 31, 3, '300/2021')",
         "INSERT INTO AUTORCAM VALUES (2, 32, 3, '301/2022')"});
    con_.Params().Add("DriverID=FB");
    con_.Params().Add("Database=" + path);
    con_.Params().Add("User_Name=DBUKOVA8");
    provider_.SetDataSet(&source_);
    provider_.SetOptions(TProviderOption::poAllowCommandText);
    query_.SetConnection(&con_);
    cds_.SetName(Str("cdsLeis"));
    cds_.SetProvider(&provider_);
    cds_.SetCommandText(Str("SELECT * FROM AUTORCAM WHERE DB = :DB"));
    cds_.Params().CreateParam(TFieldType::ftUnknown, Str("db"), TParamType::ptUnknown);
    // The data module is global; TearDown resets it to null together with the arguments and the
    // message observer.
    data::dm = &dm_;
  }
  void TearDown() override {
    data::dm = nullptr;
    platform::os::SetCommandLineArguments({});
    platform::ui::SetMessageBoxObserver(nullptr);
  }

  // Members are destroyed in reverse order, so dm_ and the dataset go before the provider, query
  // and connection, and the temporary folder outlasts them all. source_ needs query_ to be
  // declared before it.
  test_support::TempDir tmp_;
  data::TFDConnection con_;
  data::TFDQuery query_;
  data::QueryProviderSource source_{query_};
  TDataSetProvider provider_;
  data::TClientDataSet cds_;
  data::Tdm dm_;
};

}  // namespace

TEST_F(RegistryDataSetTest, ReadsThePartitionOfTheRegistryAndKeysNewRecords) {
  data::TCadCli cli(&con_, 3);
  dm_.CadCli = &cli;
  cds_.Open();
  // Found as "DB" although it was created as "db". The open set it to the registry's partition, so
  // only rows 31 and 32 come back.
  EXPECT_EQ(cds_.Params().FindParam(Str("DB"))->Value(), QVariant(3));
  EXPECT_EQ(cds_.RecordCount(), 2) << "partition 3 only";

  const TProviderFlags key =
      TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey;
  EXPECT_EQ(cds_.FieldByName(Str("PK_AUTORCAM")).ProviderFlags(), key);
  EXPECT_EQ(cds_.FieldByName(Str("DB")).ProviderFlags(), key);
  EXPECT_EQ(cds_.FieldByName(Str("PK_AD_REQ")).ProviderFlags(), DefaultProviderFlags());
  // The open ran before any "design" argument was set, so the query's rules had already cleared
  // Required on PK_ names.
  EXPECT_FALSE(cds_.FieldDefs().Find(Str("PK_AUTORCAM"))->Required()) << "the query freed it";
  EXPECT_TRUE(cds_.FieldDefs().Find(Str("LEI"))->Required());

  std::vector<platform::ui::MessageBoxRecord> boxes;
  platform::ui::SetMessageBoxObserver(
      [&](const platform::ui::MessageBoxRecord& box) { boxes.push_back(box); });
  // Design mode starts after the open, so it affects only the report at post time.
  platform::os::SetCommandLineArguments({Str("KOVA"), Str("design")});
  cds_.Append();
  EXPECT_EQ(cds_.FieldByName(Str("DB")).AsInteger(), 3);
  const int temporary = cds_.FieldByName(Str("PK_AUTORCAM")).AsInteger();
  EXPECT_LT(temporary, 0);
  EXPECT_TRUE(cds_.FieldByName(Str("PK_AD_REQ")).IsNull()) << "not a key field";
  // Only LEI is reported. The append filled DB and the temporary key, and PK_AD_REQ, as a PK_
  // name, was freed by the query.
  EXPECT_THROW(cds_.Post(), platform::db::EDatabaseError) << "LEI is required";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.endsWith(Str("**cdsLeis**\rLEI()\r"))) << boxes[0].text.toStdString();
  cds_.FieldByName(Str("LEI")).SetAsString(Str("302/2023"));
  cds_.Post();
  EXPECT_EQ(boxes.size(), 1u);

  // After the post the temporary key stays in the local data and can be found beside the stored
  // key 31.
  cds_.SetIndexFieldNames(Str("PK_AUTORCAM"));
  EXPECT_TRUE(cds_.FindKey({temporary}));
  EXPECT_TRUE(cds_.FindKey({31}));

  // Without a registry, both the parameter and new partitions fall back to -1, and no stored row
  // has that partition.
  dm_.CadCli = nullptr;
  cds_.Close();
  cds_.Open();
  EXPECT_EQ(cds_.Params().FindParam(Str("DB"))->Value(), QVariant(-1));
  EXPECT_EQ(cds_.RecordCount(), 0);
  cds_.Append();
  EXPECT_EQ(cds_.FieldByName(Str("DB")).AsInteger(), -1) << "no registry";
}
