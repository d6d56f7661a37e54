// The update database the tool works on, named as the updater names it: a local path opens
// with the embedded engine, "host:path" or "host/port:path" goes to a Firebird server. The
// user and password are the updater's own settings (KOVA_TABEXE_USER, KOVA_TABEXE_PASSWORD).
#pragma once

#include <QString>
#include <memory>

#include "platform/db/Connection.h"

namespace catalogo {

/// A connection to BASE with the updater's user, character set WIN1252, dialect 3; not yet
/// open. A relative local path is taken from the working folder.
std::unique_ptr<platform::db::TFDConnection> ConexaoBase(const QString& base);

/// Opens the connection and checks that ATUALIZACAO is there. Raises EFDException when the
/// database cannot be reached, Exception when the table is missing.
void AbreCatalogo(platform::db::TFDConnection& conexao);

}  // namespace catalogo
