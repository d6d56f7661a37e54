// The pure rules behind DiretorioIni: the per-user folder of terminal-services mode, built
// from texts only so that they can be checked with any separator.
#pragma once

#include <QString>

namespace environment {

/// The per-user folder for the profile folder `profile`: profile + sep + "Varnholt" + sep,
/// then the city folder (the third item from the end of the executable folder split at
/// `exe_sep`, blanks made underscores) when `with_city`, then "KOVA_8" + sep. The separator is
/// "/" when the profile holds one, "\" otherwise. A blank profile gives the empty text.
QString PerUserFolder(const QString& profile, const QString& exe_folder, QChar exe_sep,
                      bool with_city);

/// The roaming profile folder: APPDATA when it is not blank; otherwise the XDG config home
/// (XDG_CONFIG_HOME, else HOME + "/.config"); the empty text when none can be had.
QString RoamingProfileFolder();

/// Hook through which DiretorioIni installs the application's exception handler; the
/// program sets it at start. Unset, nothing is installed.
using HandlerInstaller = void (*)();
void SetExceptionHandlerInstaller(HandlerInstaller installer);

}  // namespace environment
