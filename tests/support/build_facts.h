#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

// What the build says of itself, for the tests that must cover every program
// or check the version: a table of cases per program looks each of these up
// and fails for a program it has no case for, so a program added to the
// build cannot be left out of it.

// Every program the build makes, in the order declared: those of
// corvane_program (CMakeLists.txt), then the demo builder.
const std::vector<std::string>& BuiltPrograms();

// The project version of CMakeLists.txt, such as "0.6.1".
std::string BuildVersion();

}  // namespace corvane::testing
