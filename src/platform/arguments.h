#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

// The command line after the program name: element 0 is the command word.
// "Argument count" in the program's rules is the size of this list.
using Arguments = std::vector<std::string>;

// Accepts exactly `count` arguments; otherwise fails with `usage`.
void AcceptArgumentCount(const Arguments& args, std::size_t count, const char* usage);

// Accepts `base` arguments (a plan) or `base` + 1 whose last is exactly
// "--apply" (case-sensitive); returns whether to apply. Otherwise fails with
// `usage`.
bool AcceptApplyArguments(const Arguments& args, std::size_t base, const char* usage);

}  // namespace corvane
