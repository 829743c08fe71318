#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// How `log` and `diff` name a snapshot
// ====================================
//
// A backup set's snapshot is named by the full path of its copy, the very
// argument `corvane restore ROOT BACKUP` takes; the target as it is now is
// "current". On the command line of `diff`, SET is either such a path (any
// path that expands to a copy directly in R"backups") or the copy's bare
// file name as the inventory prints it ("N.Backup="), and the word
// "current" (any letter case) names the target's present bytes.

inline constexpr char kCurrentSnapshot[] = "current";

// The path restore takes for the backup copy `copy_name` of `root`.
std::string SnapshotPath(const std::string& root, const std::string& copy_name);

struct SnapshotArgument {
  bool current = false;
  std::string copy_name;  // the copy's file name when not current
};

// What a SET argument names, or nullopt when it names no backup copy of the
// root whose backups directory is `backups` (a full path): a bare name must
// be a copy's name (write/backup_set_names.h) without a path delimiter; any other text
// is expanded by `expand_path` and must then lie directly in `backups`, the
// letter case included, as restore demands.
std::optional<SnapshotArgument> ParseSnapshotArgument(
    const std::string& text, const std::string& backups,
    const std::function<std::string(const std::string&)>& expand_path);

}  // namespace corvane
