// The module list of the shared-folder mirror (MODULOS.DAT): one module a line, in fixed
// columns: the file name in characters 1-21, the description in 22-101.
#pragma once

#include <QString>
#include <QStringList>

namespace updater {

/// Reads the list's lines: a byte-order mark selects UTF-8 or UTF-16, otherwise the bytes are
/// Windows-1252; lines end at CR LF, LF or CR. Raises EOSError when the file cannot be read.
QStringList CarregaListaModulos(const QString& path);

struct ModuleLine {
  QString N;  ///< file name, trimmed
  QString D;  ///< description, trimmed
  QString Z;  ///< the archive: N upper-cased with every ".EXE" replaced by ".ZIP"
};

ModuleLine ParseModuleLine(const QString& line);

}  // namespace updater
