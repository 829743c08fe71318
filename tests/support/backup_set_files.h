#pragma once

// Backup sets written the way a commit leaves them, with chosen contents and
// times, for the tests of the inventory and the prune, and corvane-backups
// run in process. Header-only test support.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "backups/backups_tool.h"
#include "hash/sha256.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace corvane::testing {

// A moment of the test sets: 2026-12-19T02:44:05Z plus `seconds`.
inline constexpr std::int64_t kBaseSeconds = 1797648245;

inline void SetModificationTime(const std::string& path, std::int64_t seconds_since_1970) {
  namespace fs = std::filesystem;
  using namespace std::chrono;
  fs::last_write_time(fs::path(path),
                      std::chrono::file_clock::from_sys(sys_seconds(seconds(seconds_since_1970))));
}

// The files of one backup set below `root`.
struct WrittenSet {
  std::string copy_name;  // corvane-STEM-ID.dat
  std::string copy;       // full path
  bool has_target = true;
  std::string Digest() const { return copy + ".sha256"; }
  std::string Target() const { return copy + ".target"; }
  // Paths below ROOT, in the order a prune removes them.
  std::vector<std::string> Relative() const {
    const std::string base = platform::JoinPath("backups", copy_name);
    if (!has_target) return {base + ".sha256", base};
    return {base + ".sha256", base + ".target", base};
  }
};

// A backup set as the commit writes it: the copy, "DIGEST  NAME\r\n",
// "TARGET\r\n" (no target sidecar when `target` is empty); the copy dated
// kBaseSeconds + `at`.
inline WrittenSet WriteBackupSet(const std::string& root, const std::string& stem,
                                 const std::string& id, const Bytes& copy,
                                 const std::string& target, std::int64_t at) {
  WrittenSet set;
  set.copy_name = "corvane-" + stem + "-" + id + ".dat";
  const std::string backups = platform::JoinPath(root, "backups");
  std::filesystem::create_directories(backups);
  set.copy = platform::JoinPath(backups, set.copy_name);
  WriteFileBytes(set.copy, copy);
  WriteFileText(set.Digest(), Sha256Hex(copy) + "  " + set.copy_name + "\r\n");
  set.has_target = !target.empty();
  if (set.has_target) WriteFileText(set.Target(), target + "\r\n");
  SetModificationTime(set.copy, kBaseSeconds + at);
  return set;
}

// The inventory's lines of set `n`: `outcome` is "current" or "old" for a
// verified set (N.Current=true or false), else the N.Problem= message.
inline std::vector<std::string> InventorySetLines(int n, const WrittenSet& set,
                                                  const std::string& target,
                                                  const std::string& created, std::size_t bytes,
                                                  const std::string& outcome) {
  const std::string i = std::to_string(n) + ".";
  std::vector<std::string> lines = {i + "Backup=" + set.copy_name, i + "Path=" + set.copy,
                                    i + "Target=" + target, i + "Created=" + created,
                                    i + "Bytes=" + std::to_string(bytes)};
  if (outcome == "current" || outcome == "old") {
    lines.push_back(i + "Verified=true");
    lines.push_back(i + "Current=" + (outcome == "current" ? "true" : "false"));
  } else {
    lines.push_back(i + "Verified=false");
    lines.push_back(i + "Problem=" + outcome);
  }
  return lines;
}

// A TransactionId that names test set `n`.
inline std::string TestId(int n) {
  std::string digits = std::to_string(n);
  return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

inline CommandResult RunBackupsInProcess(
    const Arguments& args, const BackupsEnvironment& environment = SystemBackupsEnvironment()) {
  return RunEntry(
      [&](Output& out, Output& err) { return RunBackupsTool(args, out, err, environment); });
}

inline std::string BackupsErrorLine(const std::string& message) {
  return "corvane-backups: " + message + "\r\n";
}

}  // namespace corvane::testing
