// Closing and reopening the program's shared database connection after a lost connection:
// the component "Conexao" of the data module "dm" owned by the application object.
#pragma once

#include <QString>

#include "errors/MessageRules.h"
#include "platform/rtl/Component.h"

namespace errors {

/// The component "Conexao" owned by the component "dm" of the application object, or nullptr
/// when either is missing.
platform::rtl::TComponent* SharedConnectionComponent();

/// `text` with every occurrence of `user` and then of `password` replaced by eleven asterisks,
/// letter case counting; a password that contains the user name is replaced first, so none of
/// it is left. An empty user name or password is not looked for.
QString MaskCredentials(QString text, const QString& user, const QString& password);

/// Runs the steps of `variant` on the shared connection, if the program has one that is a
/// database connection (platform::db::TFDConnection or a class derived from it); does nothing
/// otherwise. D and G first show the connection's parameter list, one "name=value" a line,
/// with the update database's user name and password masked. A failure of closing or
/// opening propagates, and the remaining steps are not run.
void ReconnectSharedConnection(Reconnect variant);

}  // namespace errors
