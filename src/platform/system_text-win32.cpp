/*
 * Asks Windows to word an error code, falls back to the bare number when it has no message, and
 * trims the end.
 */
#include <windows.h>

#include "platform/system_text.h"

namespace corvane::platform {

std::string SystemErrorText(std::uint32_t code) {
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a new buffer's address through this argument, hence the
  // cast; LocalFree must release it.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length ? std::string(buffer, length) : "Error " + std::to_string(code) + ".";
  if (buffer) LocalFree(buffer);
  // Trims repeatedly, so "Access is denied.\r\n" loses both characters.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace corvane::platform
