#pragma once

// Checks of command-level tests on a whole installation: the state of its
// tree before and after, refusals that change nothing, and the applied report
// with the complete backup set it names. Header-only test support.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/bytes.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/temp_dir.h"

namespace corvane::testing {

// Every file below a directory, by its path relative to it with "/"
// delimiters, with its bytes.
using Tree = std::map<std::string, Bytes>;

inline Tree SnapshotTree(const std::string& directory) {
  namespace fs = std::filesystem;
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    tree[entry.path().lexically_relative(directory).generic_string()] =
        ReadFileBytesForTest(entry.path().string());
  }
  return tree;
}

// Names the files that differ instead of printing whole trees.
inline void ExpectSameTree(const Tree& expected, const Tree& actual) {
  for (const auto& [path, bytes] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      ADD_FAILURE() << "file missing: " << path;
    } else {
      EXPECT_TRUE(found->second == bytes) << "file differs: " << path;
    }
  }
  for (const auto& [path, bytes] : actual) {
    EXPECT_TRUE(expected.contains(path)) << "file appeared: " << path;
  }
}

// A refused command: status 2, the lines printed before the refusal (none
// unless given), the one error line, and not one byte of the installation
// changed, added or removed.
inline void ExpectRefusedAndUntouched(const Installation& install, const Arguments& args,
                                      const std::string& message, const std::string& out = "") {
  const Tree before = SnapshotTree(install.Root());
  const CommandResult result = RunInProcess(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, ErrorLine(message));
  ExpectSameTree(before, SnapshotTree(install.Root()));
}

// A command that prints `out` and leaves the installation as it was.
inline void ExpectOutputAndUntouched(const Installation& install, const Arguments& args,
                                     const std::string& out) {
  const Tree before = SnapshotTree(install.Root());
  const CommandResult result = RunInProcess(args);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, out);
  ExpectSameTree(before, SnapshotTree(install.Root()));
}

// A TransactionId: 32 upper-case hexadecimal digits grouped 8-4-4-4-12.
inline bool IsTransactionId(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (hyphen ? c != '-'
               : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// What an applied write must have done.
struct AppliedWrite {
  std::string operation;               // "set-record", "restore"
  std::string target;                  // relative to ROOT with "/" delimiters: "data/protocol.dat"
  Bytes inspected;                     // the target before the command
  Bytes written;                       // what the target must hold now
  std::vector<std::string> own_lines;  // between Operation= and Backup=
  std::string digest_key = "ConfigSHA256";  // the last line's key
};

// The installation after an applied write of transaction `id`: `before` with
// the target replaced, the complete backup set, the empty lock file, and
// nothing else changed.
inline void ExpectAppliedTree(const Installation& install, const Tree& before,
                              const AppliedWrite& write, const std::string& id) {
  namespace fs = std::filesystem;
  EXPECT_TRUE(IsTransactionId(id)) << id;
  const std::string stem = fs::path(write.target).stem().string();
  const std::string copy = "backups/corvane-" + stem + "-" + id + ".dat";
  const std::string copy_name = fs::path(copy).filename().string();
  const std::string relative_target = fs::path(write.target).make_preferred().string();
  Tree expected = before;
  expected[write.target] = write.written;
  expected[copy] = write.inspected;
  expected[copy + ".sha256"] = BytesOf(Sha256Hex(write.inspected) + "  " + copy_name + "\r\n");
  expected[copy + ".target"] = BytesOf(relative_target + "\r\n");
  expected[".corvane.lock"] = Bytes{};
  ExpectSameTree(expected, SnapshotTree(install.Root()));
}

// Runs `args` and checks the applied report line by line, the target, the
// complete backup set the report names, the empty lock file, and that
// nothing else in the installation changed. Returns the backup copy path.
inline std::string ExpectApplied(const Installation& install, const Arguments& args,
                                 const AppliedWrite& write) {
  namespace fs = std::filesystem;
  const Tree before = SnapshotTree(install.Root());
  const CommandResult result = RunInProcess(args);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = SplitLines(result.out);
  if (lines.size() != 4 + write.own_lines.size()) {
    ADD_FAILURE() << result.out;
    return "";
  }
  EXPECT_EQ(lines[0], "Action=Applied");
  EXPECT_EQ(lines[1], "Operation=" + write.operation);
  for (std::size_t i = 0; i < write.own_lines.size(); ++i) {
    EXPECT_EQ(lines[2 + i], write.own_lines[i]);
  }
  const std::string& backup_line = lines[2 + write.own_lines.size()];
  EXPECT_EQ(lines.back(), write.digest_key + "=" + Sha256Hex(write.written));

  // Backup=R backups <delimiter> corvane-STEM-ID.dat
  const std::string root = ResolveRoot(install.Root());
  const std::string stem = fs::path(write.target).stem().string();
  const std::string prefix =
      "Backup=" + platform::JoinPath(platform::JoinPath(root, "backups"), "corvane-" + stem + "-");
  if (!backup_line.starts_with(prefix) || !backup_line.ends_with(".dat")) {
    ADD_FAILURE() << backup_line;
    return "";
  }
  const std::string id = backup_line.substr(prefix.size(), backup_line.size() - prefix.size() - 4);
  ExpectAppliedTree(install, before, write, id);
  return backup_line.substr(7);
}

}  // namespace corvane::testing
