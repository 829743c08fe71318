#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/record_type.h"

namespace corvane {

// A record layout that commands carry built in instead of reading it from
// records.112: the place, size and kind of every field they read or write,
// described as the leaves the records file must have for the commands to be
// right about it.
struct CommandLayout {
  std::string Commands;        // "set-server disable-servers"
  std::string RecordTypeName;  // "ServerInfoRecord"
  std::int32_t RecordBytes = 0;
  std::vector<TLeaf> Fields;
};

// Leaves as a command uses them: a short string of `capacity` characters
// (capacity + 1 bytes), an unsigned number of `size` bytes, a boolean byte.
TLeaf ShortStringLeaf(const std::string& path, std::int32_t offset, std::int32_t capacity);
TLeaf UnsignedLeaf(const std::string& path, std::int32_t offset, std::int32_t size);
TLeaf BooleanLeaf(const std::string& path, std::int32_t offset);

}  // namespace corvane
