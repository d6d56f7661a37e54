// The shell's "open" action, for the one kind of file the suite opens that way: a program.
#pragma once

#include <QString>

namespace platform::os {

/// Opens a program file as the desktop shell would: the program is started directly (no
/// shell reads anything), with the parameters cut into its arguments by the Windows rules
/// (as a direct start cuts a command line), in the given working folder (empty: the caller's
/// current folder).
/// Returns false when the file is not a program that can be started; nothing waits for it.
bool ShellOpen(const QString& file, const QString& parameters, const QString& working_folder);

}  // namespace platform::os
