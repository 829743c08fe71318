#pragma once

#include <string>

namespace corvane::platform {

// Moves the file `from` to `to`, where nothing exists, in one step that
// never replaces a file: when something has appeared at `to` meanwhile the
// move fails and both stay as they were. POSIX: renameat2 with
// RENAME_NOREPLACE, then fsync of the directory of `to` and, when `from` lay
// elsewhere, of its directory too. Windows: MoveFileExW without
// MOVEFILE_REPLACE_EXISTING, with MOVEFILE_WRITE_THROUGH. False on failure.
bool MoveToFreePlace(const std::string& from, const std::string& to);

}  // namespace corvane::platform
