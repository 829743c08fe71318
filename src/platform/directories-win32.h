#pragma once

#include <string>

// Paths are the program's 8-bit text in the system's ANSI code page; the
// Win32 calls that need wide characters get a converted copy, and their wide
// answers are converted back before use.
namespace corvane::platform {

std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const wchar_t* text, std::size_t length);

}  // namespace corvane::platform
