// The mirror phase of the update run: archives copied from the shared executable folder.
#include "updater/TFrmAtuModulo.h"

namespace updater {

void TFrmAtuModulo::AtualizaPeloCompartilhamento() {
  // Walks MODULOS.DAT once the shared folder copy is part of the program.
}

}  // namespace updater
