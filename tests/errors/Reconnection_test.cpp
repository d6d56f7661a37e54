// The reconnection after a lost connection: what it finds by name, what it shows masked, and
// that it never shows more than one box when there is nothing to reconnect.
#include <gtest/gtest.h>

#include <memory>

#include "errors/BoxRecorder.h"
#include "errors/Reconnection.h"
#include "errors/uAppException.h"
#include "platform/db/DatabaseErrors.h"

namespace {

using errors_test::BoxRecorder;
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

}  // namespace
