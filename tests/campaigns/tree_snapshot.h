#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::campaigns {

// One entry of a directory tree as the campaigns compare it.
struct TreeEntry {
  char kind = 'f';  // 'f' file, 'd' directory, 'l' symbolic link, '?' other
  std::uint64_t size = 0;
  std::string digest;  // SHA-256 of a file's bytes, a link's target text
  unsigned mode = 0;   // permission bits
};

// Every entry below a root by its path relative to the root ("/"-separated),
// links not followed.
using TreeSnapshot = std::map<std::string, TreeEntry>;

TreeSnapshot SnapshotTree(const std::string& root);

// What differs between two snapshots, one line per path: "added PATH",
// "removed PATH", "changed PATH".
std::vector<std::string> TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace corvane::campaigns
