// Names that come from outside (catalogue columns, module list lines) name files directly in
// the executable folder; anything that would reach another folder is refused.
#pragma once

#include <QString>

namespace updater {

/// True for a name of one file in a folder: not empty, not "." or "..", no "/" or "\" and
/// no NUL character.
bool IsPlainFileName(const QString& name);

/// Where a fetched or copied archive waits, in the executable folder, until it is unpacked.
QString NomeRecebido(const QString& arquivo);

}  // namespace updater
