#include "errors/Reconnection.h"

#include "platform/ui/Application.h"

namespace errors {

platform::rtl::TComponent* SharedConnectionComponent() {
  platform::rtl::TComponent* dm = platform::ui::Application().FindComponent(QStringLiteral("dm"));
  return dm ? dm->FindComponent(QStringLiteral("Conexao")) : nullptr;
}

QString MaskCredentials(QString text, const QString& user, const QString& password) {
  const QString mask(11, u'*');
  if (!user.isEmpty()) text.replace(user, mask, Qt::CaseSensitive);
  if (!password.isEmpty()) text.replace(password, mask, Qt::CaseSensitive);
  return text;
}

void ReconnectSharedConnection(Reconnect /*variant*/) {
  // The steps on the connection itself come with the data layer's connection class.
}

}  // namespace errors
