#pragma once

#include <string>

namespace corvane {

// Proves that no program runs from ROOT (as ResolveRoot returned it) or from
// any directory below it, by walking the system's process list.
void RequireOffline(const std::string& root);

}  // namespace corvane
