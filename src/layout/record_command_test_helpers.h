#pragma once

// Helpers of the tests of schema, list and set-record: records of the A49
// layouts written byte by byte at the offsets records.112 gives, the state
// of a whole installation tree, and the applied report with the backup set
// it names. Header-only, so nothing of it reaches the program.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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
#include "support/record_bytes.h"
#include "support/temp_dir.h"

// Its own namespace: the domain edits' test helpers use some of the same
// names in corvane::testing.
namespace corvane::testing::records {

// RecProtocol, 187 bytes: OSType 0, Active 1, Batch 2, Key 3,
// Description 4 (String[40]), SendCmd 45 and RecvCmd 106 (String[60]),
// Res[1..20] 167.
struct ProtocolFixture {
  std::uint8_t os_type = 0;
  bool active = true;
  bool batch = false;
  char key = 'Z';
  std::string description;
  std::string send;
  std::string receive;
};

inline Bytes ProtocolRecord(const ProtocolFixture& protocol) {
  Bytes record(187, 0);
  record[0] = protocol.os_type;
  record[1] = protocol.active ? 1 : 0;
  record[2] = protocol.batch ? 1 : 0;
  record[3] = static_cast<std::uint8_t>(protocol.key);
  PutString(record, 4, 40, protocol.description);
  PutString(record, 45, 60, protocol.send);
  PutString(record, 106, 60, protocol.receive);
  return record;
}

// RecSecurity, 116 bytes: Description 0 (String[30]), Time 31 (Word),
// AccessFlags 47 (set of 1..26, 4 bytes), TimeAdjust 84 (ShortInt range),
// Res[1..31] 85.
struct SecurityFixture {
  std::string description;
  std::uint16_t time = 60;
  std::uint32_t access_bits = 0;  // bit v is flag v
  std::int8_t time_adjust = 0;
};

inline Bytes SecurityRecord(const SecurityFixture& security) {
  Bytes record(116, 0);
  PutString(record, 0, 30, security.description);
  PutUnsigned(record, 31, 2, security.time);
  PutUnsigned(record, 47, 4, security.access_bits);
  record[84] = static_cast<std::uint8_t>(security.time_adjust);
  return record;
}

// The protocol.dat of the tests: three records, the second with a tab in
// its description and byte 255 in Res[1], the first with 165 there.
inline Bytes Protocols() {
  Bytes first = ProtocolRecord({.description = "Zmodem", .send = "sz -b %1", .receive = "rz -b"});
  first[167] = 165;
  Bytes second = ProtocolRecord({.os_type = 3,
                                 .active = false,
                                 .batch = true,
                                 .key = 'K',
                                 .description = "Kermit\tbatch",
                                 .send = "kermit -s %1",
                                 .receive = "kermit -r"});
  second[167] = 255;
  const Bytes third = ProtocolRecord(
      {.os_type = 1, .key = 'Y', .description = "Ymodem", .send = "sb %1", .receive = "rb"});
  return Concatenate({first, second, third});
}

// The security.dat of the tests: two levels.
inline Bytes SecurityLevels() {
  return Concatenate({SecurityRecord({.description = "New user", .time = 30}),
                      SecurityRecord({.description = "Sysop",
                                      .time = 1440,
                                      .access_bits = (1u << 1) | (1u << 26),
                                      .time_adjust = -15})});
}

// The event.dat of the tests: UIDs 4 and 9.
inline Bytes Events() {
  return Concatenate({EventRecord({.uid = 4, .name = "Nightly", .shell = "pack.cmd"}),
                      EventRecord({.uid = 9, .active = false, .name = "Weekly"})});
}

// An A49 installation holding protocol.dat, security.dat and event.dat.
class RecordFiles : public ::testing::Test {
 protected:
  explicit RecordFiles(InstallationOptions options = {}) : install_(options) {
    install_.WriteFile("data/protocol.dat", Protocols());
    install_.WriteFile("data/security.dat", SecurityLevels());
    install_.WriteFile("data/event.dat", Events());
  }

  std::string Root() const { return install_.Root(); }
  // A set-record request below ROOT; returns its path.
  std::string Request(const std::string& text) {
    install_.WriteFile("record.ini", BytesOf(text));
    return install_.PathOf("record.ini");
  }

  Installation install_;
};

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
  std::string digest_key;              // the last line's key
};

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
  EXPECT_TRUE(IsTransactionId(id)) << id;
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
  return backup_line.substr(7);
}

}  // namespace corvane::testing::records
