// Names that come from outside (catalogue columns, module list lines) name files directly in
// the executable folder; anything that would reach another folder is refused.
#pragma once

#include <QString>

namespace updater {

/// True for a name of one file in a folder: not empty, not "." or "..", no "/" or "\" and
/// no NUL character.
bool IsPlainFileName(const QString& name);

/// True for a name that the running program's file or the folder's own bookkeeping uses (the
/// lock, journal, record and temporary files, all named ".kova-…"), letter case ignored. No
/// file from outside may take such a name: on Windows a running program's file cannot even
/// be overwritten.
bool IsReservedName(const QString& name);

/// True for a name from outside that may name a file of the executable folder: a plain file
/// name that is not reserved.
bool IsNameForTheFolder(const QString& name);
/// Why such a name is refused, in the words the run's record and the plan give.
extern const QString kNomeForaDaPasta;

/// True for a path of such a name directly in the executable folder.
bool IsReservedPath(const QString& path);

/// Where a fetched or copied archive waits, in the executable folder, until it is unpacked.
QString NomeRecebido(const QString& arquivo);

}  // namespace updater
