/*
 * Renames a file without replacing another, then syncs the directories whose entries changed, so
 * that the move survives a crash.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/new_place.h"

namespace corvane::platform {

namespace {

// Gives "a" for "a/b", "." for "b" and "/" for "/b", so the result can be opened as it is.
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncDirectoryAt(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // close comes first in the condition so that it runs even when the sync failed.
  return ::close(fd) == 0 && synced;
}

}  // namespace

bool MoveToFreePlace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return false;
  }
  const std::string to_directory = DirectoryPart(to);
  const std::string from_directory = DirectoryPart(from);
  // The rename has already happened by now: false from here means that a sync failed, with the
  // file at its new place.
  return SyncDirectoryAt(to_directory) &&
         (from_directory == to_directory || SyncDirectoryAt(from_directory));
}

}  // namespace corvane::platform
