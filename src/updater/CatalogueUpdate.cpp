// The catalogue phase of the update run: files fetched from the update database.
#include "updater/TFrmAtuModulo.h"

namespace updater {

void TFrmAtuModulo::AtualizaPeloCatalogo() {
  // Walks ATUALIZACAO once the data module is part of the program.
}

}  // namespace updater
