/*
 * Converts between a copy's file name and its full path below a root, working on names alone: a
 * well-formed name is accepted whether or not such a set exists.
 */
#include "backups/history_names.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/path_text.h"
#include "write/backup_set_names.h"

namespace corvane {

namespace {

// Sidecar names parse as well, so the role decides: a digest sidecar's name is refused.
bool IsCopyName(const std::string& name) {
  const std::optional<SetFileName> parsed = ParseSetFileName(name);
  return parsed && parsed->role == SetFileRole::kCopy;
}

}  // namespace

std::string SnapshotPath(const std::string& root, const std::string& copy_name) {
  return platform::JoinPath(platform::JoinPath(root, kBackupsDirectoryName), copy_name);
}

std::optional<SnapshotArgument> ParseSnapshotArgument(
    const std::string& text, const std::string& backups,
    const std::function<std::string(const std::string&)>& expand_path) {
  if (AsciiLower(text) == kCurrentSnapshot) return SnapshotArgument{true, {}};
  if (std::none_of(text.begin(), text.end(), platform::IsPathDelimiter)) {
    if (!IsCopyName(text)) return std::nullopt;
    return SnapshotArgument{false, text};
  }
  const std::string path = expand_path(text);
  const std::string name = platform::FileNameOf(path);
  // The expanded directory must equal backups exactly, so a copy in a subdirectory of it is
  // refused.
  if (platform::DirectoryOf(path) != backups || !IsCopyName(name)) return std::nullopt;
  return SnapshotArgument{false, name};
}

}  // namespace corvane
