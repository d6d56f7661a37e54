#include "errors/Reconnection.h"

#include "platform/ui/Application.h"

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

void ReconnectSharedConnection(Reconnect /*variant*/) {
  // The steps on the connection itself come with the data layer's connection class.
}

}  // namespace errors
