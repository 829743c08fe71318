// Every kind of corvane-state --json output, printed by the built programs of
// both targets, checked against schema/corvane-state.schema.json by
// schema/check-json (Python's jsonschema, draft 2020-12) on this machine:
// the POSIX build's outputs natively, the Windows build's under wine. Python
// runs on the host only, so under wine these tests skip; the POSIX run
// checks the Windows build's programs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/state_root.h"
#include "support/temp_dir.h"
#include "support/wine_start.h"
#include "write/transaction_record.h"

namespace corvane {
namespace {

using testing::CommandResult;

const std::string kSchema = std::string(CORVANE_SOURCE_DIR) + "/schema/corvane-state.schema.json";

// check-json over `outputs`: its status and what it printed.
CommandResult CheckJson(const std::vector<std::string>& outputs) {
  Arguments args{std::string(CORVANE_SOURCE_DIR) + "/schema/check-json", kSchema};
  args.insert(args.end(), outputs.begin(), outputs.end());
  return testing::RunChild("/usr/bin/python3", args);
}

std::string Why() {
#ifdef _WIN32
  return "python3 runs on the host; the POSIX build's tests check this build's outputs";
#else
  return "";
#endif
}

// One build's program, given this machine's paths.
struct Build {
  std::function<CommandResult(const Arguments&)> run;
  std::function<std::string(const std::string&)> path;
};

Build PosixBuild() {
  return {[](const Arguments& args) { return testing::RunChild("corvane-state", args); },
          [](const std::string& path) { return path; }};
}

Build WindowsBuild() {
  return {[](const Arguments& args) {
            Arguments command{testing::WindowsBuildProgram("corvane-state")};
            command.insert(command.end(), args.begin(), args.end());
            return testing::RunChild(testing::WineRunner(), command);
          },
          testing::WinePath};
}

// Runs every kind of output on a fresh installation and writes each output
// to a file of `directory`; returns the files.
std::vector<std::string> WriteEveryKind(const Build& build, const testing::TempDir& directory) {
  testing::StateRoot state;
  // DataPath as the build's program names the data directory.
  state.Install().SetConfigField("DataPath", build.path(state.Install().DataDir()));
  state.Install().SaveConfig();
  const std::string root = build.path(state.Root());
  const std::string changes = build.path(state.Document(
      "[set-record mbases.dat]\r\n[Match]\r\nName=General\r\n[Fields]\r\nMaxMsgs=1500\r\n"
      "[set-record mbases.dat]\r\n[Match]\r\nName=Fishing\r\n[Options]\r\nCreate=true\r\n"
      "UniqueField=Index\r\n[Fields]\r\nQwkName=FISH\r\n"
      "[set-record velkor.dat]\r\n[Fields]\r\nSysPass=harbour-99\r\nBBSName=Light\r\n"
      "Logging.LogDays=30\r\n"));
  const std::string bad = build.path(state.Document("[set-recrd mbases.dat]\r\n", "bad.txt"));
  struct Run {
    Arguments args;
    int status;
  };
  const std::vector<Run> runs = {
      {{root, changes, "--json", "--skip-missing"}, 0},
      {{root, changes, "--json", "--skip-missing", "--exact"}, 0},
      {{root, changes, "--json", "--apply", "--expect-plan", "0"}, 2},
      {{root, changes, "--json", "--apply", "--skip-missing"}, 0},
      {{root, changes, "--json", "--skip-missing", "--detailed-exitcode"}, 0},
      {{root, bad, "--json"}, 2},
      {{root, changes, "--json", "--no-such-option"}, 2},
      {{"recover", root, "--json"}, 0},
  };
  std::vector<std::string> files;
  const auto keep = [&](const Arguments& args, int status) {
    SCOPED_TRACE(args[2]);
    const CommandResult result = build.run(args);
    EXPECT_EQ(result.status, status) << result.err;
    files.push_back(directory.File("output-" + std::to_string(files.size() + 1) + ".json"));
    testing::WriteFileText(files.back(), result.out);
  };
  for (const Run& run : runs) keep(run.args, run.status);
  // A transaction record that is not whole: a plan's refusals, the
  // recovery's plan and apply.
  testing::WriteFileText(state.Install().PathOf(kTransactionRecordName), "");
  keep({root, changes, "--json", "--skip-missing"}, 0);
  keep({"recover", root, "--json"}, 0);
  keep({"recover", root, "--apply", "--json"}, 0);
  return files;
}

void ExpectEveryKindValidates(const Build& build) {
  const testing::TempDir directory;
  const std::vector<std::string> files = WriteEveryKind(build, directory);
  const CommandResult checked = CheckJson(files);
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "");
}

TEST(StateJsonSchema, EveryKindOfOutputOfThePosixBuildValidates) {
  if (!Why().empty()) GTEST_SKIP() << Why();
  ExpectEveryKindValidates(PosixBuild());
}

TEST(StateJsonSchema, EveryKindOfOutputOfTheWindowsBuildValidates) {
  if (!Why().empty()) GTEST_SKIP() << Why();
  const std::string unavailable = testing::WindowsBuildUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  ExpectEveryKindValidates(WindowsBuild());
}

// The checker fails what the format does not allow: a change without its
// field, a secret change with a value, an unknown key, two lines, LF alone.
TEST(StateJsonSchema, TheCheckerRejectsOutputsOutsideTheFormat) {
  if (!Why().empty()) GTEST_SKIP() << Why();
  const std::string plan =
      R"({"formatVersion":1,"action":"plan","changed":true,"requiresStopped":true,)"
      R"("planSha256":"0000000000000000000000000000000000000000000000000000000000000000",)"
      R"("transaction":null,"warnings":[],"skipped":[],"unmanaged":[],"files":[{"file":"a.dat",)"
      R"("target":"/r/a.dat","refusal":null,"warnings":[],"recordsBefore":1,"recordsAfter":1,"changedFields":1,)"
      R"("hiddenBytesChanged":0,"backup":null,"sha256":null,"changes":[CHANGE]}]})";
  const auto with = [&](const std::string& change) {
    std::string text = plan;
    text.replace(text.find("CHANGE"), 6, change);
    return text;
  };
  const testing::TempDir directory;
  const auto write = [&](const std::string& name, const std::string& text) {
    testing::WriteFileText(directory.File(name), text);
    return directory.File(name);
  };
  const std::string good = write(
      "good.json",
      with(R"({"record":0,"key":null,"line":3,"field":"F","before":"1","after":"2"})") + "\r\n");
  EXPECT_EQ(CheckJson({good}).status, 0) << CheckJson({good}).out;
  const std::vector<std::string> bad = {
      write("no-field.json",
            with(R"({"record":0,"key":null,"line":3,"before":"1","after":"2"})") + "\r\n"),
      write("secret-value.json",
            with(R"({"record":0,"key":null,"line":3,"field":"P","secret":true,"after":"x"})") +
                "\r\n"),
      write("unknown-key.json",
            with(R"({"record":0,"key":null,"line":3,"field":"F","after":"2","before":"1","x":1})") +
                "\r\n"),
      write(
          "two-lines.json",
          with(R"({"record":0,"key":{"Name":"a"},"line":3,"field":"F","after":"2","before":"1"})") +
              "\r\n\r\n"),
      write(
          "lf.json",
          with(R"({"record":0,"key":{"Name":"a"},"line":3,"field":"F","after":"2","before":"1"})") +
              "\n"),
  };
  for (const std::string& file : bad) {
    SCOPED_TRACE(file);
    const CommandResult checked = CheckJson({file});
    EXPECT_EQ(checked.status, 1);
    EXPECT_TRUE(checked.out.starts_with(file + ": ")) << checked.out;
    EXPECT_EQ(checked.out.find('\n'), checked.out.size() - 1) << checked.out;
  }
}

}  // namespace
}  // namespace corvane
