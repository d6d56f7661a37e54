// Starting the programs the update run ends with: the silent installers, the database-server
// installer and the suite's module (or bringing the module's window forward when it runs).
#pragma once

#include <QString>

namespace updater {

// Show modes the run passes. A program started here opens its own windows as it likes; the
// mode is kept for the calls' sake and changes nothing.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

/// Starts the program file `arquivo` with the argument text `parametros`, in the folder of
/// the file, as the command line "\"arquivo\" parametros" split by the Windows rules; with
/// `espera`, waits for it to end without a time limit. True when the program was started.
/// `lock`, when not -1, is an open lock file the program is given, so that the lock stays
/// held for as long as it runs, even after this program has ended. `estado`, when given and
/// the program was waited for, gets its exit status (128 + the signal that ended it).
bool CreateProcessAndWait(const QString& arquivo, const QString& parametros, int modo, bool espera,
                          int lock = -1, int* estado = nullptr);

/// Starts the Windows command line `cmd` (the program first, quoted when it has blanks) in
/// the current folder, without waiting. True when the program was started.
bool CreateProcessSimple(const QString& cmd);

/// How the module was opened.
enum class AberturaModulo { Trazido, Iniciado, Ausente, Falhou };

/// Brings the module's running window (window class `janela`) forward, shown maximised when
/// hidden; when there is none, starts `programa` from the executable folder with the
/// updater's own arguments, or tells the user the file is missing.
AberturaModulo Abre_modulo(const QString& programa, const QString& janela);

}  // namespace updater
