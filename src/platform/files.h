#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace corvane::platform {

// An existing file opened for reading only, with other processes still allowed
// to read and write it. Closed when the object goes away, on every path out.
class InputFile {
 public:
  // Fails with "Unable to open file \"PATH\": " and the system's text.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t Size() const;

  // Reads exactly `size` bytes from the start; a file that yields fewer fails
  // with "Stream read error".
  Bytes ReadAll(std::uint64_t size);

 private:
  std::intptr_t handle_;
};

// The message of a failed open, in the platform layer's own wording.
std::string OpenFailureMessage(const std::string& path, const std::string& system_text);

}  // namespace corvane::platform
