// What the running process knows about itself: its program file, its environment, its user
// and its computer.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::os {

/// Full path of the running program file (from /proc/self/exe), taken at the first call, so a
/// program file replaced during the run changes nothing.
QString ExecutablePath();
/// From now on ExecutablePath() is `path` (empty: the real one again): the settings logic then
/// works on that program's folder. Tests use it with scratch folders, and the publishing tool
/// to plan a run of the updater placed elsewhere.
void ActAsProgramAt(const QString& path);

/// The environment variable's value; empty when unset.
QString GetEnvironmentVariable(const QString& name);

/// The login name of the user this process runs as (from the user database, else $USER);
/// empty when neither knows it.
QString UserName();
/// This computer's host name.
QString HostName();

/// The program's own command-line arguments, after the program name, as the program got them.
QStringList CommandLineArguments();
void SetCommandLineArguments(const QStringList& arguments);

}  // namespace platform::os
