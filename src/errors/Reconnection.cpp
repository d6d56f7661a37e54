#include "errors/Reconnection.h"

#include "data/UpdateDatabaseCredentials.h"
#include "platform/db/Connection.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace errors {

platform::rtl::TComponent* SharedConnectionComponent() {
  platform::rtl::TComponent* dm = platform::ui::Application().FindComponent(QStringLiteral("dm"));
  return dm ? dm->FindComponent(QStringLiteral("Conexao")) : nullptr;
}

QString MaskCredentials(QString text, const QString& user, const QString& password) {
  const QString mask(11, u'*');
  const auto mask_all = [&](const QString& secret) {
    if (!secret.isEmpty()) text.replace(secret, mask, Qt::CaseSensitive);
  };
  // User name first, then password; but a password that contains the user name would keep
  // the rest of itself in the clear that way, so it goes first then.
  if (!user.isEmpty() && password.contains(user, Qt::CaseSensitive)) mask_all(password);
  mask_all(user);
  mask_all(password);
  return text;
}

void ReconnectSharedConnection(Reconnect variant) {
  auto* connection = dynamic_cast<platform::db::TFDConnection*>(SharedConnectionComponent());
  if (!connection || variant == Reconnect::None) return;
  if (variant != Reconnect::F) {
    const QString params = MaskCredentials(connection->Params().Text(), data::TabExeUserName(),
                                           data::TabExePassword());
    platform::ui::Application().MessageBox(params, QStringLiteral("Atenção"),
                                           platform::ui::MB_ICONINFORMATION);
  }
  // The tag tells the connection's own event handlers that this is a reconnection.
  connection->SetTag(1);
  connection->Close();
  if (variant == Reconnect::G) connection->SetTag(33);
  connection->Open();
}

}  // namespace errors
