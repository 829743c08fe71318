#include "platform/files.h"

namespace corvane::platform {

Bytes InputFile::ReadAll(std::uint64_t size) {
  return ReadImage(size, [this](std::uint8_t* data, std::size_t count) { ReadInto(data, count); });
}

void InputFile::ReadPieces(std::uint64_t size, const PieceSink& take) {
  ReadInPieces(
      size, [this](std::uint8_t* data, std::size_t count) { ReadInto(data, count); }, take);
}

std::string OpenFailureMessage(const std::string& path, const std::string& system_text) {
  return "Unable to open file \"" + path + "\": " + system_text;
}

}  // namespace corvane::platform
