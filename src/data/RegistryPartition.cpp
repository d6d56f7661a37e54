/*
 * Reads the client registry's DB through the global data module, and gives nothing when the module
 * or its registry is absent.
 */
#include "data/RegistryPartition.h"

#include "data/BaseDados.h"
#include "data/ClasseCadCli.h"

namespace data {

std::optional<int> RegistryPartition() {
  if (dm == nullptr || dm->CadCli == nullptr) return std::nullopt;
  return dm->CadCli->DB();
}

}  // namespace data
