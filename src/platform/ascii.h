#pragma once

#include <string>
#include <string_view>

namespace corvane {

// ASCII letter case only: A to Z and a to z pair up; no other byte changes.
// This is the program's one notion of "without regard to case".
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace corvane
