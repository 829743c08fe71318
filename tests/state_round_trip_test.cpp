// A configuration carried from one installation to another: the document of
// installation A, applied on a fresh installation B at another path, leaves B
// exporting exactly A's document, its paths below B's own root, no byte of B
// naming A's root, and B's later plans reading B's own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_root.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "support/state_root.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using testing::CommandResult;
using testing::Lines;
using testing::MakeDemo;
using testing::RunState;

std::string Below(const std::string& root, const std::string& directory, const std::string& name) {
  return platform::JoinPath(platform::JoinPath(root, directory), name);
}

std::string WriteDocument(const testing::TempDir& dir, const std::string& name,
                          const std::string& text) {
  const std::string path = dir.File(name);
  testing::WriteFileText(path, text);
  return path;
}

// A's own changes, paths among them, so that its document differs from B's.
constexpr char kChangesOfA[] =
    "[set-config]\r\n[Fields]\r\nBBSName=Harbour Light North\r\nLogsPath=%ROOT%/logs/north\r\n"
    "[set-server HTTP]\r\n[Fields]\r\nWebRoot=%ROOT%/www\r\nPort=8080\r\n"
    "[set-record mbases.dat]\r\n[Match]\r\nName=Private email\r\n[Fields]\r\n"
    "Path=%ROOT%/xfer\r\n";

struct Move {
  const char* release;  // of A; B is A49
  const char* changes;  // applied on A first; none on a release not qualified for writing
  Arguments flags;      // of the apply on B
};

TEST(StateBetweenInstallations, ADocumentOfOneInstallationMakesAnotherItsOwn) {
  const std::vector<Move> moves = {
      {"A49", kChangesOfA, {"--apply"}},
      {"A48", nullptr, {"--skip-missing", "--apply"}},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.release);
    const testing::TempDir dir;
    // A delimiter before an "x" in the root and below it: on Windows
    // C:\...\site\xab\xfer, where "\xab" and "\xfe" read as escapes in a
    // set-record value; on POSIX a backslash in the root's name.
    fs::create_directory(dir.File("site"));
    const std::string a = MakeDemo(dir.File("site\\xab"), move.release);
    const std::string b = MakeDemo(dir.File("node-b"), "A49");
    if (move.changes != nullptr) {
      const CommandResult changed =
          RunState({a, WriteDocument(dir, "a.state", move.changes), "--apply"});
      ASSERT_EQ(changed.status, 0) << changed.err;
    }

    const std::string document_of_a = testing::Exported(a);
    Arguments args = {b, WriteDocument(dir, "from-a.state", document_of_a)};
    args.insert(args.end(), move.flags.begin(), move.flags.end());
    const CommandResult applied = RunState(args);
    ASSERT_EQ(applied.status, 0) << applied.err;

    // The same release exports the same document; every release leaves B's
    // paths below B.
    if (move.changes != nullptr) {
      ASSERT_TRUE(applied.out.starts_with("Action=Applied\r\n")) << applied.out;
      EXPECT_EQ(testing::Exported(b), document_of_a);
      EXPECT_NE(testing::ReadFileTextForTest(platform::JoinPath(b, "velkor.dat"))
                    .find(platform::JoinPath(platform::JoinPath(b, "logs"), "north")),
                std::string::npos);
      EXPECT_NE(testing::ReadFileTextForTest(Below(b, "data", "mbases.dat"))
                    .find(platform::JoinPath(b, "xfer")),
                std::string::npos);
    }
    for (const auto& [path, bytes] : testing::SnapshotTree(b)) {
      EXPECT_EQ(std::search(bytes.begin(), bytes.end(), a.begin(), a.end()), bytes.end())
          << path << " names " << a;
    }

    // A change made on B plans against B's own servers.dat, which holds 23.
    const std::string telnet =
        WriteDocument(dir, "telnet.state", "[set-server TELNET]\r\n[Fields]\r\nPort=2525\r\n");
    const CommandResult plan = RunState({b, telnet});
    EXPECT_EQ(plan.status, 0) << plan.err;
    const std::vector<std::string> shown = testing::SplitLines(plan.out);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_TRUE(shown[shown.size() - 2].starts_with("PlanSHA256=")) << plan.out;
    EXPECT_EQ(plan.out, Lines({"Action=Plan", "File.1=servers.dat", "File=servers.dat",
                               "Target=" + Below(b, "data", "servers.dat"), "RecordsBefore=5",
                               "RecordsAfter=5", "Before.0.Port=23", "After.0.Port=2525",
                               "HiddenBytesChanged=0", "ChangedFields=1", shown[shown.size() - 2],
                               "RequiresStopped=true"}));
    const CommandResult applied_on_b = RunState({b, telnet, "--apply"});
    EXPECT_EQ(applied_on_b.status, 0) << applied_on_b.err;
  }
}

}  // namespace
}  // namespace corvane
