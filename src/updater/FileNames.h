// Names that come from outside (catalogue columns, module list lines) name files directly in
// the executable folder; anything that would reach another folder is refused.
#pragma once

#include <QString>

namespace updater {

/// True for a name of one file in a folder: not empty, not "." or "..", no "/" or "\" and
/// no NUL character.
bool IsPlainFileName(const QString& name);

}  // namespace updater
