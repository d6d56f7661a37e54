// The partition number of the data module's client registry, for the suite's datasets.
#pragma once

#include <optional>

namespace data {

/// The registry's DB when the data module holds a client registry; nothing otherwise.
std::optional<int> RegistryPartition();

}  // namespace data
