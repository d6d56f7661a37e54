// Where the suite's settings file is read, whether the installation runs in terminal-services
// mode, and the two small helpers every program of the suite uses (its own name, an
// environment variable).
#pragma once

#include <QString>

namespace environment {

/// The running program's file name without its extension, lower case, blanks trimmed.
QString NomeExecutavel();

/// The environment variable's value, or the empty text when it is unset or empty.
QString VariavelAmbiente(const QString& name);

/// True when KOVA.INI in the executable folder says TERMINAL_SERVICES=S (trimmed, upper case only).
bool EmTerminalServices();

/// The executable folder, with its trailing separator.
QString ExecutableFolder();

/// The folder (ending with a separator) where the caller reads the per-installation file N:
/// the executable folder, or in terminal-services mode the per-user copy's folder, copied
/// there on first use. Installs the application's exception handler as a side effect, unless
/// the running program is "zant_servidor".
QString DiretorioIni(const QString& file_name);

/// Reads a yes/no key: true only when the trimmed value is "S" in upper case.
bool IsYes(const QString& value);

}  // namespace environment
