// Packs one file into a 7z archive, the form in which the catalogue carries a module's program.
#pragma once

#include <QString>

namespace catalogo {

/// Writes a 7z archive at `destino` holding the file `origem` under the name `nome`, with
/// its modification time. Raises platform::rtl::Exception when the file cannot be read or the
/// archive written.
void Compacta(const QString& origem, const QString& nome, const QString& destino);

}  // namespace catalogo
