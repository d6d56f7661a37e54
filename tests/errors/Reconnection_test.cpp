// The reconnection after a lost connection: what it finds by name, what it shows masked, and
// that it never shows more than one box when there is nothing to reconnect.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <memory>

#include "FirebirdFixture.h"
#include "data/InterceptFireDAC.h"
#include "errors/BoxRecorder.h"
#include "errors/Reconnection.h"
#include "errors/uAppException.h"
#include "platform/db/DatabaseErrors.h"
#include "support/TempDir.h"

namespace {

using errors_test::BoxRecorder;
using errors_test::SeenBox;
using platform::rtl::TComponent;

TEST(MaskCredentials, ReplacesUserThenPasswordCaseSensitively) {
  struct {
    const char* text;
    const char* user;
    const char* password;
    const char* masked;
  } cases[] = {
      {"User_Name=DBUKOVA8\nPassword=mirt\n", "DBUKOVA8", "mirt",
       "User_Name=***********\nPassword=***********\n"},
      // Every occurrence, wherever it stands; other letter case is left alone.
      {"Database=/srv/DBUKOVA8/mirt.FDB\nUser_Name=dbukova8\nPassword=MIRT", "DBUKOVA8", "mirt",
       "Database=/srv/***********/***********.FDB\nUser_Name=dbukova8\nPassword=MIRT"},
      // A user name inside the password leaves no part of the password in the clear.
      {"User_Name=admin\nPassword=admin2", "admin", "admin2",
       "User_Name=***********\nPassword=***********"},
      // A password inside the user name: the user name goes first.
      {"User_Name=admin2\nPassword=admin", "admin2", "admin",
       "User_Name=***********\nPassword=***********"},
      // Empty settings are not looked for.
      {"User_Name=\nPassword=", "", "", "User_Name=\nPassword="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errors::MaskCredentials(QString::fromUtf8(c.text), QString::fromUtf8(c.user),
                                      QString::fromUtf8(c.password))
                  .toStdString(),
              c.masked);
  }
}

// A data module "dm" owned by the application, optionally with a plain component "Conexao".
class DataModuleByName : public testing::Test {
 protected:
  void SetUp() override { errors::Instala_AppException(); }
  std::unique_ptr<TComponent> MakeDm(bool with_conexao) {
    auto dm = std::make_unique<TComponent>(&platform::ui::Application());
    dm->SetName(QStringLiteral("dm"));
    if (with_conexao) (new TComponent(dm.get()))->SetName(QStringLiteral("Conexao"));
    return dm;
  }
};

TEST_F(DataModuleByName, FindsConexaoOnlyInsideDm) {
  EXPECT_EQ(errors::SharedConnectionComponent(), nullptr);
  {
    auto dm = MakeDm(false);
    EXPECT_EQ(errors::SharedConnectionComponent(), nullptr);
    // The program's own data module holds its connection under another name.
    (new TComponent(dm.get()))->SetName(QStringLiteral("conTabEXE"));
    EXPECT_EQ(errors::SharedConnectionComponent(), nullptr);
  }
  auto dm = MakeDm(true);
  ASSERT_NE(errors::SharedConnectionComponent(), nullptr);
  EXPECT_EQ(errors::SharedConnectionComponent()->Owner(), dm.get());
}

TEST_F(DataModuleByName, LostConnectionWithoutAConnectionShowsExactlyOneBox) {
  for (bool with_conexao : {false, true}) {
    auto dm = MakeDm(with_conexao);
    const std::function<void()> failures[] = {
        [] { throw platform::db::EDatabaseError(QStringLiteral("Unable to complete network")); },
        [] { throw platform::db::EFDException(QStringLiteral("unable to complete network")); },
        [] { throw platform::rtl::Exception(QStringLiteral("UNABLE TO COMPLETE network")); },
    };
    for (const auto& raise : failures) {
      BoxRecorder recorder;
      errors_test::RaiseFromEventHandler(raise);
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].text.rfind("FALHA DE CONEXÃO. TENTE NOVAMENTE!!", 0), 0u);
    }
  }
}

// A data module "dm" whose connection "Conexao" of the suite's class is open on a real
// database file, with the data module's nine parameters.
class SharedConnection : public testing::Test {
 protected:
  void SetUp() override {
    errors::Instala_AppException();
    unsetenv("KOVA_TABEXE_USER");
    unsetenv("KOVA_TABEXE_PASSWORD");
    database_ = tmp_.file("TABEXE.FDB");
    test_support::CreateDatabase(database_);
    dm_ = std::make_unique<TComponent>(&platform::ui::Application());
    dm_->SetName(QStringLiteral("dm"));
    conexao_ = new data::TFDConnection(dm_.get());
    conexao_->SetName(QStringLiteral("Conexao"));
    SetParams(database_, QStringLiteral("mirt"));
    conexao_->BeforeConnect = [this](TComponent*) { tags_at_connect_.push_back(conexao_->Tag()); };
  }
  void TearDown() override { unsetenv("KOVA_TABEXE_PASSWORD"); }

  void SetParams(const QString& database, const QString& password) {
    auto& p = conexao_->Params();
    p.Clear();
    for (const char* line : {"DriverID=FB", "DriverName=Firebird"}) p.Add(QLatin1String(line));
    p.Add("Database=" + database);
    p.Add(QStringLiteral("User_Name=DBUKOVA8"));
    p.Add("Password=" + password);
    for (const char* line :
         {"CharacterSet=WIN1252", "ServerCharSet=WIN1252", "SQLDialect=3", "UseUnicode=False"})
      p.Add(QLatin1String(line));
  }
  std::string MaskedParams(const QString& database) const {
    return "DriverID=FB\r\nDriverName=Firebird\r\nDatabase=" + database.toStdString() +
           "\r\nUser_Name=***********\r\nPassword=***********\r\nCharacterSet=WIN1252\r\n"
           "ServerCharSet=WIN1252\r\nSQLDialect=3\r\nUseUnicode=False\r\n";
  }

  test_support::TempDir tmp_;
  QString database_;
  std::unique_ptr<TComponent> dm_;
  data::TFDConnection* conexao_ = nullptr;
  std::vector<int> tags_at_connect_;
};

const std::string kLost = "FALHA DE CONEXÃO. TENTE NOVAMENTE!!";

SeenBox Info(const std::string& text) {
  return {"Atenção", "information", text};
}

TEST_F(SharedConnection, EachVariantClosesAndReopensWithItsTagsAndBoxes) {
  struct {
    const char* name;
    std::function<void()> raise;
    std::vector<SeenBox> boxes;  // the parameter box is added for D and G
    bool shows_params;
    std::vector<int> tags_at_reopen;
    int tag_after;
  } variants[] = {
      {"F",
       [] { throw platform::db::EFDException(QStringLiteral("Unable to complete X")); },
       {Info(kLost + "Unable to complete X")},
       false,
       {1},
       1},
      {"D",
       [] { throw platform::db::EIBClientError(QStringLiteral("unable to complete Y")); },
       {Info(kLost + "unable to complete Y")},
       true,
       {1},
       1},
      {"G",
       [] { throw platform::rtl::Exception(QStringLiteral("UNABLE TO COMPLETE Z")); },
       {Info(kLost + "UNABLE TO COMPLETE Z")},
       true,
       {33},
       33},
  };
  for (auto& v : variants) {
    SCOPED_TRACE(v.name);
    conexao_->SetTag(0);
    conexao_->Open();
    tags_at_connect_.clear();
    BoxRecorder recorder;
    errors_test::RaiseFromEventHandler(v.raise);
    if (v.shows_params) v.boxes.push_back(Info(MaskedParams(database_)));
    EXPECT_EQ(recorder.boxes, v.boxes);
    // Opening again ran the before-connect step: it had been closed first.
    EXPECT_EQ(tags_at_connect_, v.tags_at_reopen);
    EXPECT_EQ(conexao_->Tag(), v.tag_after);
    EXPECT_TRUE(conexao_->Connected());
  }
}

TEST_F(SharedConnection, ParameterBoxMasksTheConfiguredPassword) {
  setenv("KOVA_TABEXE_PASSWORD", "s3gr3do", 1);
  SetParams(database_, QStringLiteral("s3gr3do"));
  BoxRecorder recorder;
  errors_test::RaiseFromEventHandler(
      [] { throw platform::db::EDatabaseError(QStringLiteral("Unable to complete")); });
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[1].text, MaskedParams(database_));
  EXPECT_TRUE(conexao_->Connected());
}

TEST_F(SharedConnection, FailedReopenIsShownOnceAndTheProgramGoesOn) {
  // A server that is not there: reopening fails with a lost-connection message of its own,
  // which must not start another reconnection.
  const QString away = QStringLiteral("127.0.0.1/1:") + database_;
  SetParams(away, QStringLiteral("mirt"));
  for (bool shows_params : {false, true}) {
    SCOPED_TRACE(shows_params);
    BoxRecorder recorder;
    errors_test::RaiseFromEventHandler([shows_params] {
      if (shows_params) throw platform::db::EDatabaseError(QStringLiteral("Unable to complete"));
      throw platform::db::EFDException(QStringLiteral("Unable to complete"));
    });
    ASSERT_EQ(recorder.boxes.size(), shows_params ? 3u : 2u);
    EXPECT_EQ(recorder.boxes[0], Info(kLost + "Unable to complete"));
    if (shows_params) {
      EXPECT_EQ(recorder.boxes[1], Info(MaskedParams(away)));
    }
    const SeenBox& second = recorder.boxes.back();
    EXPECT_EQ(second.text.rfind(kLost, 0), 0u) << second.text;
    EXPECT_NE(second.text, recorder.boxes[0].text);
    EXPECT_FALSE(conexao_->Connected());
    EXPECT_EQ(conexao_->Tag(), 1);
  }
}

}  // namespace
