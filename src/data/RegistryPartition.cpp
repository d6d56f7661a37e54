#include "data/RegistryPartition.h"

namespace data {

// TEMPORARY until the data module lands: the updater never fills the registry slot, so
// "no registry" is what every caller sees today. Reads dm->CadCli once Tdm exists.
std::optional<int> RegistryPartition() {
  return std::nullopt;
}

}  // namespace data
