// Scratch installations for tests that run the updater: settings that point the shared-folder
// mirror at a module list with nothing to copy, so a run goes straight to the launch.
#pragma once

#include <QByteArray>
#include <QString>

namespace test_support {

/// Makes `base`/KALDEN/MODULOS.DAT naming one module that the share (`base` itself) does not
/// hold, and returns the KOVA.INI line (with its line end) that points the installation there.
QByteArray NothingToMirror(const QString& base);

}  // namespace test_support
