// Standard output that the system does not take: every program run as a
// real child process, its standard output a full device, a pipe whose
// reader has gone, or no stream at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "support/build_facts.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/platform_facts.h"
#include "support/record_bytes.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::ChildOutput;
using testing::RunChild;

// The whole expected standard error of a run whose output was lost. Tests compare it for equality,
// so a second message or a bare LF fails them.
std::string LostOutputLine(const std::string& program, const std::string& system_text) {
  return program + ": Standard output could not be written: " + system_text + "\r\n";
}

// Expected in place of LostOutputLine once the change is on disk: status 2 alone would read like a
// refusal, so the wording has to tell the two apart.
std::string LostReportLine(const std::string& system_text) {
  return "corvane: The change was applied, but its report could not be written to standard "
         "output: " +
         system_text + "\r\n";
}

// Each value needs its own answer in SystemTextOf, whose default branch would otherwise give a new
// one the closed stream's text.
constexpr ChildOutput kFailingOutputs[] = {ChildOutput::kFull, ChildOutput::kClosedPipe,
                                           ChildOutput::kClosed};

// The default branch stands for kClosed. kCaptured would land there too, so pass only values from
// kFailingOutputs.
std::string SystemTextOf(ChildOutput output) {
  switch (output) {
    case ChildOutput::kFull:
      return testing::DiskFullText();
    case ChildOutput::kClosedPipe:
      return testing::ClosedPipeText();
    default:
      return testing::ClosedStreamText();
  }
}

// An event file whose listing is many times the writer's 64 KiB block, so
// the failure comes in the middle of the list and not at its end.
void WriteLongEventFile(const testing::Installation& install) {
  const Bytes record = testing::EventRecord({.name = "Nightly maintenance", .shell = "maint.cmd"});
  Bytes file;
  for (int i = 0; i < 3000; ++i) file.insert(file.end(), record.begin(), record.end());
  install.WriteFile("data/event.dat", file);
}

// Runs of each program that print, some of them more than the writer's
// block, so that the failure also comes in the middle of the output.
std::map<std::string, std::vector<Arguments>> PrintingRuns(const testing::Installation& install,
                                                           const std::string& demo) {
  const std::string records = testing::SourceTreePath("qualification/A49/records.112");
  return {
      {"corvane", {{"--help"}, {"inspect", install.Root()}, {"list", install.Root(), "event.dat"}}},
      {"corvane-layout", {{records}}},
      {"corvane-preview", {{"set", install.Root(), "BBSName", "New"}}},
      {"corvane-backups", {{install.Root()}}},
      {"corvane-state", {{"export", install.Root()}}},
      {"corvane-make-demo", {{demo}}},
  };
}

TEST(LostOutput, EveryProgramEndsWithStatusTwoAndOneLine) {
  const testing::Installation install;
  WriteLongEventFile(install);
  const testing::TempDir demos;
  int demo = 0;
  for (ChildOutput output : kFailingOutputs) {
    SCOPED_TRACE("output " + std::to_string(static_cast<int>(output)));
    // The demo builder wants a new directory each time.
    const auto runs = PrintingRuns(install, demos.File("demo" + std::to_string(++demo)));
    for (const std::string& program : testing::BuiltPrograms()) {
      const auto found = runs.find(program);
      if (found == runs.end()) {
        ADD_FAILURE() << "no lost-output case for the program " << program;
        continue;
      }
      for (const Arguments& args : found->second) {
        const std::string name = program + " " + args[0];
        const testing::CommandResult result = RunChild(program, args, output);
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.err, LostOutputLine(program, SystemTextOf(output))) << name;
      }
    }
  }
}

// Each output gets a new installation, since a change already applied to a shared one would make
// the next run report Unchanged instead of writing.
TEST(LostOutput, AnAppliedChangeWhoseReportIsLostStaysAppliedAndSaysSo) {
  namespace fs = std::filesystem;
  for (ChildOutput output : kFailingOutputs) {
    SCOPED_TRACE("output " + std::to_string(static_cast<int>(output)));
    testing::Installation install;
    const testing::Tree before = testing::SnapshotTree(install.Root());
    // Has to be taken before SetConfigField: install.Config() is read again below for the bytes
    // the program should have written.
    const Bytes inspected = install.Config();
    install.SetConfigField("BBSName", "New");

    const testing::CommandResult result =
        RunChild("corvane", {"set", install.Root(), "BBSName", "New", "--apply"}, output);

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, LostReportLine(SystemTextOf(output)));
    // The backup set's name is the one part of the report that is lost.
    std::string id;
    // The set's files are told apart by their ends: the .sha256 and .target sidecars fail the .dat
    // test. If no copy was made, id stays empty.
    for (const auto& entry : fs::directory_iterator(fs::path(install.Root()) / "backups")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("corvane-velkor-") && name.ends_with(".dat")) {
        // The prefix "corvane-velkor-" has 15 characters and ".dat" has 4, together 19. A name of
        // 55 characters thus gives an id of 55 - 19 = 36 characters, starting at position 15.
        id = name.substr(15, name.size() - 19);
      }
    }
    testing::ExpectAppliedTree(install, before,
                               {.operation = "set",
                                .target = "velkor.dat",
                                .inspected = inspected,
                                .written = install.Config()},
                               id);
    // Asking for the same value again must find nothing to do, which shows that the run with the
    // lost report did store it.
    EXPECT_EQ(testing::RunInProcess({"set", install.Root(), "BBSName", "New", "--apply"}).out,
              testing::Lines({"Action=Unchanged"}));
  }
}

// Here standard output is captured and only standard error fails. A refusal must still end with 2
// and a success with 0, so the status is all a caller has left to go by.
TEST(LostOutput, StandardErrorThatCannotBeWrittenLeavesTheStatus) {
  testing::TempDir dir;
  testing::WriteFileText(dir.File("abc.txt"), "abc");
  for (ChildOutput err : kFailingOutputs) {
    SCOPED_TRACE("error " + std::to_string(static_cast<int>(err)));
    const testing::CommandResult refused =
        RunChild("corvane", {"frobnicate"}, ChildOutput::kCaptured, err);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");

    const testing::CommandResult hashed =
        RunChild("corvane", {"--hash", dir.File("abc.txt")}, ChildOutput::kCaptured, err);
    EXPECT_EQ(hashed.status, 0);
    // The digest covers exactly the three bytes "abc", so the file must have no line end.
    EXPECT_EQ(hashed.out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n");
  }
}

}  // namespace
}  // namespace corvane
