// What a plan cannot say and the preview does: the file the apply would
// replace, the refusal the commit's checks that touch nothing would give,
// and the refusal the reads would give after a change of DataPath. Each is
// proven against what corvane then really does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/root.h"
#include "platform/path_text.h"
#include "preview/preview_program.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using testing::CommandResult;
using testing::Installation;
using testing::Lines;
using testing::SnapshotTree;

CommandResult RunPreview(const Arguments& args) {
  return testing::RunEntry(
      [&](Output& out, Output& err) { return RunPreviewProgram(args, out, err); });
}

Bytes Servers() {
  return testing::Concatenate(
      {testing::ServerRecord({.protocol = "TELNET", .port = 23, .ipv4 = "0.0.0.0"}),
       testing::ServerRecord({.protocol = "SSH", .port = 22, .ipv6 = "::"})});
}

std::string BanRequest(const Installation& install) {
  install.WriteFile("ban.ini", BytesOf("[Fields]\r\nActive=true\r\nShell=ban.cmd %1\r\n"));
  return install.PathOf("ban.ini");
}

Arguments WithApply(Arguments args) {
  args.push_back("--apply");
  return args;
}

// The plan of `args` goes through; its apply is refused with `refusal` and
// changes nothing below `roots`; the preview prints the plan, then
// Target=`target` and Refusal=`refusal`, then the change, with status 0.
void ExpectPreviewedRefusal(const Arguments& args, const std::string& target,
                            const std::string& refusal, const std::vector<std::string>& roots) {
  std::vector<testing::Tree> trees;
  for (const std::string& root : roots) trees.push_back(SnapshotTree(root));
  const CommandResult plan = testing::RunInProcess(args);
  ASSERT_EQ(plan.status, 0) << plan.err;
  ASSERT_TRUE(plan.out.starts_with("Action=Plan\r\n")) << plan.out;

  const CommandResult preview = RunPreview(args);
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.err, "");
  EXPECT_TRUE(preview.out.starts_with(plan.out + Lines({"Target=" + target, "Refusal=" + refusal}) +
                                      "RecordsBefore="))
      << preview.out;

  const CommandResult apply = testing::RunInProcess(WithApply(args));
  EXPECT_EQ(apply.status, 2);
  EXPECT_EQ(apply.out, "");
  EXPECT_EQ(apply.err, testing::ErrorLine(refusal));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    testing::ExpectSameTree(trees[i], SnapshotTree(roots[i]));
  }
}

// A copy of an installation whose DataPath still names the original's data
// directory: the plan is made, the apply is refused, and the preview says so
// beforehand.
TEST(PreviewApplyTarget, ACopyWhoseDataPathPointsIntoTheOriginalShowsTheRefusal) {
  Installation original;
  original.WriteFile("data/servers.dat", Servers());
  original.WriteFile("data/event.dat", testing::EventRecord({.uid = 1, .name = "Nightly"}));
  const testing::TempDir elsewhere;
  const std::string copy = elsewhere.File("copy");
  fs::copy(original.Root(), copy, fs::copy_options::recursive);
  const std::string data = ResolveRoot(original.DataDir());
  for (const auto& [args, file] : {
           std::pair{Arguments{"disable-servers", copy}, "servers.dat"},
           std::pair{Arguments{"ban-event", copy, BanRequest(original)}, "event.dat"},
       }) {
    SCOPED_TRACE(args[0]);
    ExpectPreviewedRefusal(args, platform::JoinPath(data, file),
                           "DAT target must remain inside the root.", {original.Root(), copy});
  }
}

// event.dat may hold at most 1 MiB: a ban event appended to a full file is
// planned, but the commit's target rules refuse it.
TEST(PreviewApplyTarget, AWriteBeyondTheTargetRulesShowsTheirRefusal) {
  Installation install;
  Bytes events;
  const std::size_t records = 1048576 / 640;  // 1638, the most that fit
  for (std::size_t i = 0; i < records; ++i) {
    const Bytes record =
        testing::EventRecord({.uid = static_cast<std::uint32_t>(i + 1), .name = "Event"});
    events.insert(events.end(), record.begin(), record.end());
  }
  install.WriteFile("data/event.dat", events);
  ExpectPreviewedRefusal({"ban-event", install.Root(), BanRequest(install)},
                         platform::JoinPath(ResolveRoot(install.DataDir()), "event.dat"),
                         "Event data must contain complete bounded records.", {install.Root()});
}

// A link in the target's place is read by the plan and refused by the commit.
TEST(PreviewApplyTarget, ALinkInTheTargetsPlaceShowsTheRefusal) {
  Installation install;
  install.WriteFile("data/servers-real.dat", Servers());
  std::error_code error;
  fs::create_symlink(install.PathOf("data/servers-real.dat"), install.PathOf("data/servers.dat"),
                     error);
  if (error) GTEST_SKIP() << "no file links here: " << error.message();
  ExpectPreviewedRefusal({"disable-servers", install.Root()},
                         platform::JoinPath(ResolveRoot(install.DataDir()), "servers.dat"),
                         "DAT must not be a reparse point.", {install.Root()});
}

// A set of DataPath that the reads would refuse is applied as planned; the
// preview warns with the very message a read then gives, and names no
// refusal, since the commit takes it.
TEST(PreviewApplyTarget, ADataPathTheReadsWouldRefuseIsWarnedOfWithTheirMessage) {
  const testing::TempDir elsewhere;
  fs::create_directory(elsewhere.Path() / "other-data");
  testing::WriteFileBytes(elsewhere.File("other-data/servers.dat"), Servers());
  const struct {
    std::string value;
    bool warned;
  } cases[] = {
      {"data", true},                         // relative
      {elsewhere.File("missing"), true},      // no such directory
      {elsewhere.File("other-data"), false},  // a directory that exists
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Installation install;
    install.WriteFile("data/servers.dat", Servers());
    const Arguments args = {"set", install.Root(), "DataPath", c.value};
    const CommandResult preview = RunPreview(args);
    EXPECT_EQ(preview.status, 0) << preview.err;
    const std::string plan = testing::RunInProcess(args).out;
    ASSERT_TRUE(preview.out.starts_with(plan)) << preview.out;
    const std::string target =
        "Target=" + platform::JoinPath(ResolveRoot(install.Root()), "velkor.dat") + "\r\n";
    const std::string lines = preview.out.substr(plan.size());
    ASSERT_TRUE(lines.starts_with(target)) << lines;
    const std::string after_target = lines.substr(target.size());

    ASSERT_EQ(testing::RunInProcess(WithApply(args)).status, 0);
    const CommandResult read = testing::RunInProcess({"list", install.Root(), "servers.dat"});
    if (c.warned) {
      ASSERT_EQ(read.status, 2);
      const std::string message = read.err.substr(9, read.err.size() - 11);  // "corvane: ", CR LF
      EXPECT_TRUE(after_target.starts_with(Lines({"Warning=" + message}) + "RecordsBefore="))
          << after_target;
    } else {
      EXPECT_EQ(read.status, 0) << read.err;
      EXPECT_TRUE(after_target.starts_with("RecordsBefore=")) << after_target;
    }
  }
}

// A write of velkor.dat that keeps DataPath warns of nothing, even where
// the data directory is already gone: the write does not change what the
// reads meet.
TEST(PreviewApplyTarget, AWriteThatKeepsDataPathWarnsOfNothing) {
  Installation install;
  fs::remove_all(install.DataDir());
  const CommandResult preview = RunPreview({"set", install.Root(), "BBSName", "Harbour"});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.out.find("Warning="), std::string::npos) << preview.out;
  EXPECT_EQ(preview.out.find("Refusal="), std::string::npos) << preview.out;
  EXPECT_NE(preview.out.find("\r\nTarget="), std::string::npos) << preview.out;
}

}  // namespace
}  // namespace corvane
