#pragma once

#include <vector>

#include "layout/command_layout.h"

namespace corvane {

// The layouts built into the server, event and archive commands, taken from
// the tables those commands work with.
std::vector<CommandLayout> CommandLayouts();

}  // namespace corvane
