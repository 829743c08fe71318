#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace corvane::platform {

// The platform's full-path expansion of a non-empty path against the current
// directory, done on the text alone (nothing is opened, links stay as they
// are). Empty when the platform cannot expand it.
std::optional<std::string> ExpandFullPath(const std::string& path);

// What the system reports for an existing object opened by path.
enum class FinalPathStatus {
  kResolved,     // `text` holds the final path name
  kCannotOpen,   // the object does not exist or cannot be opened at all
  kNoFinalPath,  // opened, but the system gives no final name within 32,768 characters
};

struct FinalPath {
  FinalPathStatus status = FinalPathStatus::kCannotOpen;
  std::string text;
};

// Opens the path as an existing object of any kind (links followed, no access
// rights asked, every kind of sharing granted) and asks the system for its
// final, normalised path name. Windows answers in its long-path form with a
// drive letter ("\\?\C:\..." or "\\?\UNC\..."). The object is released before
// this returns.
FinalPath FinalPathName(const std::string& path);

// True when the path names an existing directory, links followed.
bool IsExistingDirectory(const std::string& path);

// True for the root directory of a drive ("C:\" on Windows, "/" on POSIX):
// its delimiter belongs to the name and is not a trailing one.
bool IsDriveRoot(const std::string& path);

// The position of the delimiter that ends the directory part of a full path
// (a slash on POSIX; a backslash, slash or drive colon on Windows), or npos.
std::size_t FindDirectoryPartEnd(const std::string& path);

}  // namespace corvane::platform
