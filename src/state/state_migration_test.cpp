// A configuration moved from an older release to A49: the document of an A48
// or A47 installation, exported without its path fields, plans on A49 only
// with --skip-missing (the fields the A49 layout lacks named in one refusal,
// then one Skipped line each), and applies to exactly the bytes that the
// separate set-record commands of its blocks give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "state/state_document.h"
#include "support/state_root.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::InstallationOptions;
using testing::RunState;
using testing::StateRoot;

const std::vector<std::string> kFiles = {"velkor.dat", "data/mbases.dat", "data/security.dat",
                                         "data/protocol.dat"};

std::vector<Bytes> FilesOf(const StateRoot& state) {
  std::vector<Bytes> files;
  for (const std::string& file : kFiles) files.push_back(state.Install().ReadFile(file));
  return files;
}

// An A49 installation at `path`, made anew, whose records differ from the
// source's, so that the document changes them.
std::unique_ptr<StateRoot> TargetAt(const std::string& path) {
  std::filesystem::remove_all(path);
  auto state = std::make_unique<StateRoot>(InstallationOptions{.root = path});
  state->Install().SetConfigField("BBSName", "Target Node");
  state->Install().SaveConfig();
  return state;
}

// The document lines the Skipped lines of a plan name.
std::vector<std::size_t> SkippedLines(const std::string& out) {
  std::vector<std::size_t> lines;
  for (const std::string& line : testing::SplitLines(out)) {
    if (!line.starts_with("Skipped.")) continue;
    lines.push_back(std::stoul(line.substr(8, line.find('=') - 8)));
  }
  return lines;
}

TEST(StateMigration, AnOlderReleaseDocumentAppliesOnA49AsItsSetRecordCommandsWould) {
  for (const char* release : {"A48", "A47"}) {
    SCOPED_TRACE(release);
    StateRoot source(InstallationOptions{.release = release});
    const CommandResult exported = RunState({"export", source.Root(), "--without-paths"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out.find("DataPath="), std::string::npos);
    EXPECT_NE(exported.out.find("# path fields left out: SystemPath, DataPath, "),
              std::string::npos);
    const std::string document = source.Document(exported.out, std::string(release) + ".txt");

    testing::TempDir directory;
    const std::string path = directory.File("node");
    std::unique_ptr<StateRoot> target = TargetAt(path);
    const CommandResult refused = RunState({target->Root(), document, "--apply"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(": the layout of this installation lacks velkor.dat "
                               "Logging.LogLevel (line "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("), velkor.dat Logging.LogDays (line "), std::string::npos);
    EXPECT_TRUE(refused.err.ends_with("; --skip-missing plans without them.\r\n"));

    const CommandResult plan = RunState({target->Root(), document, "--skip-missing"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(plan.out.find("=velkor.dat Logging.LogLevel="), std::string::npos);
    const std::vector<std::size_t> skipped = SkippedLines(plan.out);
    EXPECT_EQ(skipped.size(), 2u);
    const CommandResult applied = RunState({target->Root(), document, "--skip-missing", "--apply"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const std::vector<Bytes> by_document = FilesOf(*target);

    // The same blocks as separate set-record commands on a fresh target.
    target = TargetAt(path);
    const std::vector<Bytes> before = FilesOf(*target);
    std::vector<std::string> lines;
    for (const std::string& line : testing::SplitLines(exported.out)) lines.push_back(line);
    const StateDocument parsed = ParseStateDocument(document, lines);
    std::size_t count = 0;
    for (const StateBlock& block : parsed.blocks) {
      const std::string request =
          source.Document(BlockRequest(block, skipped), "block" + std::to_string(++count));
      const CommandResult result = testing::RunInProcess(
          {"set-record", target->Root(), block.arguments[0], request, "--apply"});
      ASSERT_EQ(result.status, 0) << result.err;
    }
    const std::vector<Bytes> by_commands = FilesOf(*target);
    EXPECT_EQ(by_document, by_commands);
    EXPECT_NE(by_document, before);
    // And a second apply of the document changes nothing.
    EXPECT_EQ(RunState({target->Root(), document, "--skip-missing", "--apply"}).out,
              testing::Lines({"Action=Unchanged", testing::SplitLines(plan.out)[1],
                              testing::SplitLines(plan.out)[2]}));
  }
}

}  // namespace
}  // namespace corvane
