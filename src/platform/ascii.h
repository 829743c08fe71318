#pragma once

#include <string>
#include <string_view>

namespace corvane {

// ASCII letter case only: A to Z and a to z pair up; no other byte changes.
// This is the program's one notion of "without regard to case".
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// "\x" and the byte as exactly two upper-case hexadecimal digits: how every
// byte that is not shown as itself is printed.
void AppendHexEscape(std::string& text, unsigned char byte);

// Stored bytes for display: printable ASCII (32 to 126) as itself, every
// other byte escaped. Not meant to be parsed back.
std::string DisplayText(std::string_view bytes);

}  // namespace corvane
