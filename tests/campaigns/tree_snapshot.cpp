/*
 * Records a directory tree as a sorted map from relative path to entry and compares two such maps.
 * SnapshotTree walks the tree and EntryOf describes each item, taking file digests from a cache in
 * DigestOf. TreeDifferences then works on the maps alone, without touching the disk.
 */
#include "tree_snapshot.h"

#include <sys/stat.h>

#include <filesystem>

#include "hash/sha256.h"
#include "support/temp_dir.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

namespace {

// A file's digest, hashed again only when the file may have changed: the
// campaigns snapshot installations with hundreds of backup files many times.
std::string DigestOf(const fs::path& path, const struct stat& st) {
  struct Known {
    ino_t inode;
    off_t size;
    timespec changed;
    std::string digest;
  };
  // One cache per thread needs no lock. An entry holds only while inode, size and change time all
  // match: the inode shows a file replaced under the same name, and the change time moves even if
  // the modification time is set back.
  thread_local std::map<std::string, Known> known;
  const auto found = known.find(path.string());
  if (found != known.end() && found->second.inode == st.st_ino &&
      found->second.size == st.st_size && found->second.changed.tv_sec == st.st_ctim.tv_sec &&
      found->second.changed.tv_nsec == st.st_ctim.tv_nsec) {
    return found->second.digest;
  }
  std::string digest = Sha256Hex(testing::ReadFileBytesForTest(path.string()));
  // Stores the status taken before the read, so a later write that moves the change time leads to
  // a new hash.
  known[path.string()] = Known{st.st_ino, st.st_size, st.st_ctim, digest};
  return digest;
}

TreeEntry EntryOf(const fs::path& path) {
  TreeEntry entry;
  struct stat st {};
  // lstat describes a link itself, not what it leads to. An entry that vanished since it was
  // listed becomes '?' instead of an error.
  if (::lstat(path.c_str(), &st) != 0) {
    entry.kind = '?';
    return entry;
  }
  entry.mode = st.st_mode & 07777;
  // Size stays 0 for directories and links, so a directory whose own size changes is not reported.
  if (S_ISDIR(st.st_mode)) {
    entry.kind = 'd';
  } else if (S_ISLNK(st.st_mode)) {
    entry.kind = 'l';
    entry.digest = fs::read_symlink(path).string();
  } else if (S_ISREG(st.st_mode)) {
    entry.kind = 'f';
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.digest = DigestOf(path, st);
  } else {
    entry.kind = '?';
  }
  return entry;
}

bool SameEntry(const TreeEntry& a, const TreeEntry& b) {
  return a.kind == b.kind && a.size == b.size && a.digest == b.digest && a.mode == b.mode;
}

}  // namespace

TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot snapshot;
  std::error_code error;
  // The error code keeps the walk from throwing: it ends at the first error with the entries
  // gathered so far, and a missing root gives an empty snapshot.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(root);
    snapshot[relative.generic_string()] = EntryOf(it->path());
  }
  return snapshot;
}

// Removed and changed paths come first in path order, then added ones. A renamed file gives one
// "removed" and one "added" line.
std::vector<std::string> TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> differences;
  for (const auto& [path, entry] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      differences.push_back("removed " + path);
    } else if (!SameEntry(entry, found->second)) {
      differences.push_back("changed " + path);
    }
  }
  for (const auto& [path, entry] : after) {
    if (!before.contains(path)) differences.push_back("added " + path);
  }
  return differences;
}

}  // namespace corvane::campaigns
