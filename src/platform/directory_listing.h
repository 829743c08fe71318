#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// What an entry of a directory is, as the directory itself reports it: a
// link (Windows: a reparse point) is never followed.
enum class EntryKind { kRegularFile, kLink, kOther };

struct DirectoryEntry {
  std::string name;  // the file name alone
  EntryKind kind = EntryKind::kOther;
  std::uint64_t bytes = 0;  // the size of a regular file
  // Last modification, in nanoseconds since 1970-01-01T00:00:00Z.
  std::int64_t modified_ns = 0;
};

// The entries of the directory at `path`, without "." and "..", in no
// particular order. Nothing is opened but the directory; nullopt when it
// cannot be listed.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path);

}  // namespace corvane::platform
