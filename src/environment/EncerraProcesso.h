// Ending the running copies of a module before its program file is replaced.
#pragma once

#include <QString>

namespace environment {

/// Ends (SIGKILL) every process on this workstation that runs the program `nome`, other than
/// this one. `nome` is a bare file name (matched against the file-name part of each process's
/// program path) or a path with a folder (matched against the whole path); letters A to Z
/// match in either case, other characters only as they are. Processes whose program cannot
/// be read or that cannot be signalled are passed over. Does not wait for them to go.
///
/// Stands aside and returns true, touching nothing, in terminal-services mode, and for a user
/// of the maker's local domain when the settings file says MULTI_ACESSO=S. Otherwise true
/// when at least one process was ended. Never raises for a process; the settings lookup
/// raises as DiretorioIni does.
bool EncerraProcesso(const QString& nome);

/// The matching rule alone: whether a process running `program_path` matches `nome`.
bool ProcessoCorresponde(const QString& nome, const QString& program_path);

/// Text equality where only A-Z and a-z are taken as equal letters of either case.
bool SameTextAscii(const QString& a, const QString& b);

}  // namespace environment
