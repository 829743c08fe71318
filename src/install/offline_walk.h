#pragma once

#include <cstdint>
#include <string>

#include "platform/processes.h"

namespace corvane {

// The walk behind RequireOffline, over a given snapshot (null when the system
// refused to take one), skipping the process whose id is `own_id`.
void RequireOfflineIn(const std::string& root, platform::ProcessSnapshot* snapshot,
                      std::uint32_t own_id);

}  // namespace corvane
