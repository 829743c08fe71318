/*
 * Builds single leaves for the layouts that commands carry built in; members an initializer does
 * not name keep their defaults.
 */
#include "layout/command_layout.h"

namespace corvane {

// Size counts the length byte too: capacity 8 gives 9 bytes.
TLeaf ShortStringLeaf(const std::string& path, std::int32_t offset, std::int32_t capacity) {
  return TLeaf{
      .Path = path, .Offset = offset, .Size = capacity + 1, .Kind = lkString, .Capacity = capacity};
}

TLeaf UnsignedLeaf(const std::string& path, std::int32_t offset, std::int32_t size) {
  return TLeaf{.Path = path, .Offset = offset, .Size = size, .Kind = lkUnsigned};
}

TLeaf BooleanLeaf(const std::string& path, std::int32_t offset) {
  return TLeaf{.Path = path, .Offset = offset, .Size = 1, .Kind = lkBoolean};
}

}  // namespace corvane
