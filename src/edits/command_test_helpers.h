#pragma once

// Helpers of the command-level tests of the domain edits: the state of a
// whole installation tree, the applied report and the backup set it names.
// Header-only, so nothing of it reaches the program.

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
inline void ExpectSameTree(const Tree& before, const Tree& after) {
  for (const auto& [path, bytes] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      ADD_FAILURE() << "file vanished: " << path;
    } else {
      EXPECT_TRUE(found->second == bytes) << "file changed: " << path;
    }
  }
  for (const auto& [path, bytes] : after) {
    EXPECT_TRUE(before.contains(path)) << "file appeared: " << path;
  }
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + " (no CR LF)");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A refused command: status 2, nothing on standard output, the one error
// line, and not one byte of the installation changed, added or removed.
inline void ExpectRefusedAndUntouched(const Installation& install, const Arguments& args,
                                      const std::string& message) {
  const Tree before = SnapshotTree(install.Root());
  const CommandResult result = RunInProcess(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ErrorLine(message));
  ExpectSameTree(before, SnapshotTree(install.Root()));
}

// A command that prints `out` and leaves the installation as it was (a plan,
// an unchanged report or a lookup).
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
  std::string operation;  // set-server, ...
  std::string target;     // relative to ROOT with "/" delimiters: "data/servers.dat"
  Bytes inspected;        // the target before the command
  Bytes written;          // what the target must hold now
  std::string digest_key = "ConfigSHA256";
};

// Runs `args` and checks the applied report line by line, the target, the
// complete backup set it names, the empty lock file, and that nothing else
// in the installation changed.
inline void ExpectApplied(const Installation& install, const Arguments& args,
                          const AppliedWrite& write) {
  namespace fs = std::filesystem;
  const Tree before = SnapshotTree(install.Root());
  const CommandResult result = RunInProcess(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines[0], "Action=Applied");
  EXPECT_EQ(lines[1], "Operation=" + write.operation);
  EXPECT_EQ(lines[3], write.digest_key + "=" + Sha256Hex(write.written));

  // Backup=R backups <delimiter> corvane-STEM-ID.dat
  const std::string root = ResolveRoot(install.Root());
  const std::string stem = fs::path(write.target).stem().string();
  const std::string prefix =
      "Backup=" + platform::JoinPath(platform::JoinPath(root, "backups"), "corvane-" + stem + "-");
  ASSERT_TRUE(lines[2].starts_with(prefix) && lines[2].ends_with(".dat")) << lines[2];
  const std::string id = lines[2].substr(prefix.size(), lines[2].size() - prefix.size() - 4);
  EXPECT_TRUE(IsTransactionId(id)) << id;
  const std::string copy = "backups/corvane-" + stem + "-" + id + ".dat";

  const Tree after = SnapshotTree(install.Root());
  const std::string copy_name = fs::path(copy).filename().string();
  const std::string relative_target = fs::path(write.target).make_preferred().string();
  Tree expected = before;
  expected[write.target] = write.written;
  expected[copy] = write.inspected;
  expected[copy + ".sha256"] = BytesOf(Sha256Hex(write.inspected) + "  " + copy_name + "\r\n");
  expected[copy + ".target"] = BytesOf(relative_target + "\r\n");
  expected[".corvane.lock"] = Bytes{};
  // Exactly these files, and nothing else appeared, vanished or changed.
  ExpectSameTree(expected, after);
}

// A request file of one [Fields] section, written below ROOT.
inline std::string WriteRequest(const Installation& install, const std::string& name,
                                const std::string& entries) {
  install.WriteFile(name, BytesOf("[Fields]\r\n" + entries));
  return install.PathOf(name);
}

}  // namespace corvane::testing
