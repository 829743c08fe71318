/*
 * Builds the larger reads on the platform's ReadInto: both wrap it as the exact read that the
 * piece reader calls, so position and failures are handled in one place. The wording of a failed
 * open is also kept here for both platforms.
 */
#include "platform/files.h"

#include <algorithm>

#include "platform/tool_error.h"

namespace corvane::platform {

Bytes InputFile::ReadAll(std::uint64_t size) {
  return ReadImage(size, [this](std::uint8_t* data, std::size_t count) { ReadInto(data, count); });
}

void InputFile::ReadPieces(std::uint64_t size, const PieceSink& take) {
  // A size of 100000 becomes a ReadInto of 65536 bytes and one of 34464, each followed by a call
  // of take.
  ReadInPieces(
      size, [this](std::uint8_t* data, std::size_t count) { ReadInto(data, count); }, take);
}

bool InputFile::ReadServed(std::uint8_t* data, std::size_t size) {
  if (served_ == nullptr) return false;
  if (size > served_->size() - position_) throw ToolError("Stream read error");
  std::copy_n(served_->begin() + static_cast<std::ptrdiff_t>(position_), size, data);
  position_ += size;
  return true;
}

std::string OpenFailureMessage(const std::string& path, const std::string& system_text) {
  return "Unable to open file \"" + path + "\": " + system_text;
}

}  // namespace corvane::platform
