// Turns the suite's short folder codes ("TB", "TD", "EXE", ...) into locations, from the folder
// keys of the settings file: a folder as this workstation sees it, or a database location
// (host:path) as the database server sees it. Some codes create their folder when missing.
#pragma once

#include <QString>

namespace environment {

/// The location of the folder code (letter case ignored). Re-reads the settings file at every
/// call. Raises EConvertError for a bad year or code number, and Exception("Não é possível
/// criar o diretório: " + folder) when a folder the code creates cannot be made.
QString RetornaDiretorio(const QString& code);

}  // namespace environment
