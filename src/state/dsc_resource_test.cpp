// corvane-state dsc through its in-process entry on a test installation:
// the engine's round of test, set (under the digest of the plan the test
// saw; its changes those of the --json plan) and test again; a set that has
// nothing to do writes nothing; get and export answers that test back in the
// desired state; skipped fields as the engine's warnings; every refusal (the
// plan's, the root's, --exact's, another plan's digest) leaves the tree as
// it was, prints nothing on standard output and the engine's error line on
// standard error; and no answer shows a credential's value.
#include "state/dsc_resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/tool_error.h"
#include "support/state_root.h"

namespace corvane {
namespace {

using Json = nlohmann::json;
using testing::SnapshotTree;
using testing::StateRoot;

// The engine's error line of a refusal.
std::string ErrorLine(const std::string& message) {
  return Json::object({{"error", message}}).dump() + "\r\n";
}

struct DscAnswer {
  bool refused = false;
  std::string out;
  std::string err;
  std::vector<Json> lines;  // the JSON lines of `out`
};

DscAnswer Dsc(const char* operation, const Json& instance) {
  DscAnswer answer;
  StringOutput out;
  StringOutput err;
  try {
    RunDscOperation(operation, instance.dump(), out, err, SystemCommitEnvironment());
  } catch (const ToolError& error) {
    answer.refused = true;
    EXPECT_EQ(err.Text(), ErrorLine(error.Message()));
  }
  answer.out = out.Text();
  answer.err = err.Text();
  std::string_view text = answer.out;
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos;
       text.remove_prefix(end + 2)) {
    answer.lines.push_back(Json::parse(text.substr(0, end)));
  }
  EXPECT_TRUE(text.empty()) << "a line without CR LF: " << text;
  // The test installation's SysPass.
  EXPECT_EQ(answer.out.find("lantern-42"), std::string::npos);
  return answer;
}

constexpr const char kQwkChange[] =
    "[set-record mbases.dat]\n[Match]\nName=Sailing\n[Fields]\nQwkName=BOATS\n";

TEST(DscResource, TestSetTestAppliesOnceAndASecondSetWritesNothing) {
  StateRoot state;
  const Json desired = {{"root", state.Root()}, {"document", kQwkChange}};

  DscAnswer test = Dsc("test", desired);
  ASSERT_EQ(test.lines.size(), 2u) << test.err;
  EXPECT_EQ(test.lines[0]["_inDesiredState"], false);
  EXPECT_EQ(test.lines[1], Json::array({"document"}));
  // The plan of corvane-state ROOT STATE --json: its files and its digest.
  const testing::CommandResult plan =
      testing::RunState({state.Root(), state.Document(kQwkChange), "--json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const Json report = Json::parse(plan.out);
  EXPECT_EQ(test.lines[0]["pendingChanges"], report["files"]);
  EXPECT_EQ(test.lines[0]["planSha256"], report["planSha256"]);
  EXPECT_EQ(test.lines[0]["pendingChanges"][0]["changes"][0]["after"], "BOATS");
  EXPECT_EQ(test.lines[0]["root"], state.Root());

  // Applied under the digest of the plan the test saw, as --expect-plan.
  Json reviewed = desired;
  reviewed["planSha256"] = test.lines[0]["planSha256"];
  const DscAnswer set = Dsc("set", reviewed);
  ASSERT_EQ(set.lines.size(), 2u) << set.err;
  EXPECT_TRUE(set.lines[0]["transaction"].is_string());
  EXPECT_EQ(set.lines[0]["planSha256"], report["planSha256"]);
  EXPECT_TRUE(set.lines[0]["_inDesiredState"].is_null());
  EXPECT_EQ(set.lines[0]["pendingChanges"], Json::array());
  EXPECT_EQ(set.lines[1], Json::array({"document"}));
  EXPECT_NE(set.lines[0]["document"].get<std::string>().find("QwkName=BOATS\r\n"),
            std::string::npos);

  test = Dsc("test", desired);
  ASSERT_EQ(test.lines.size(), 2u) << test.err;
  EXPECT_EQ(test.lines[0]["_inDesiredState"], true);
  EXPECT_EQ(test.lines[1], Json::array());

  const testing::Tree before = SnapshotTree(state.Root());
  const DscAnswer again = Dsc("set", desired);
  ASSERT_EQ(again.lines.size(), 2u) << again.err;
  EXPECT_TRUE(again.lines[0]["transaction"].is_null());
  EXPECT_EQ(again.lines[1], Json::array());
  testing::ExpectSameTree(before, SnapshotTree(state.Root()));
}

TEST(DscResource, GetAndExportAnswersTestInTheDesiredState) {
  StateRoot state;
  const DscAnswer get = Dsc("get", {{"root", state.Root()}, {"document", kQwkChange}});
  ASSERT_EQ(get.lines.size(), 1u) << get.err;
  const std::string document = get.lines[0]["document"];
  EXPECT_EQ(document.rfind("# corvane-state document", 0), 0u);
  EXPECT_NE(document.find("[set-record mbases.dat]\r\n"), std::string::npos);
  EXPECT_EQ(document.find("[set-record security.dat]"), std::string::npos);
  EXPECT_EQ(get.lines[0]["pendingChanges"].size(), 1u);
  EXPECT_TRUE(get.lines[0].contains("_inDesiredState"));
  EXPECT_TRUE(get.lines[0]["_inDesiredState"].is_null());

  const DscAnswer exported = Dsc("export", {{"root", state.Root()}});
  ASSERT_EQ(exported.lines.size(), 1u) << exported.err;
  EXPECT_EQ(exported.lines[0].size(), 2u);
  EXPECT_NE(exported.lines[0]["document"].get<std::string>().find("[set-record security.dat]"),
            std::string::npos);

  for (const Json& answer : {get.lines[0], exported.lines[0]}) {
    const DscAnswer test = Dsc("test", answer);
    ASSERT_EQ(test.lines.size(), 2u) << test.err;
    EXPECT_EQ(test.lines[0]["_inDesiredState"], true);
    EXPECT_EQ(test.lines[1], Json::array());
  }
}

TEST(DscResource, ACredentialChangeShowsNoValue) {
  StateRoot state;
  const DscAnswer test = Dsc(
      "test", {{"root", state.Root()},
               {"path", state.Document("[set-record velkor.dat]\n[Fields]\nSysPass=tide-7\n")}});
  ASSERT_EQ(test.lines.size(), 2u) << test.err;
  EXPECT_EQ(test.lines[1], Json::array({"path"}));
  EXPECT_EQ(test.lines[0]["pendingChanges"][0]["changes"],
            Json::parse(R"([{"record":0,"key":null,"line":3,"field":"SysPass","secret":true}])"));
  EXPECT_EQ(test.out.find("tide-7"), std::string::npos);
}

// A field of another release's layout (A48's Logging block, which A49's
// lacks): refused as the plan refuses it, or with skipMissing left out and
// named in the engine's warning line, the plan's Skipped line.
TEST(DscResource, SkippedFieldsAreTheEnginesWarnings) {
  StateRoot state;
  const Json document =
      "[set-record velkor.dat]\n[Fields]\nLogging.LogLevel=3\nBBSName=Harbour Light BBS\n";
  const DscAnswer refused = Dsc("test", {{"root", state.Root()}, {"document", document}});
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.err,
            ErrorLine("document: the layout of this installation lacks velkor.dat "
                      "Logging.LogLevel (line 3); --skip-missing plans without them."));
  for (const char* operation : {"get", "test", "set"}) {
    SCOPED_TRACE(operation);
    const DscAnswer skipped =
        Dsc(operation, {{"root", state.Root()}, {"document", document}, {"skipMissing", true}});
    EXPECT_FALSE(skipped.refused);
    EXPECT_EQ(skipped.err, "{\"warn\":\"Skipped.3=velkor.dat Logging.LogLevel=3\"}\r\n");
  }
}

TEST(DscResource, EachRefusalLeavesTheTreeAndAnswersOnlyOnStandardError) {
  StateRoot state;
  struct Case {
    const char* operation;
    Json instance;
    std::string message;
  };
  const Case cases[] = {
      {"set",
       {{"root", state.Root()},
        {"document", "[set-record mbases.dat]\n[Match]\nName=Nowhere\n[Fields]\nQwkName=X\n"}},
       "document line 1: No record matches; set Create=true to append one."},
      {"get",
       {{"root", state.Root()}, {"document", "[set-record mbases.dat]\n[Fields]\nNoSuch=1\n"}},
       "document line 3: NoSuch: Unknown field; no known release's layout of mbases.dat holds "
       "it."},
      // --exact, as corvane-state --exact --apply: the other two records of
      // mbases.dat are selected by no block.
      {"set",
       {{"root", state.Root()}, {"document", kQwkChange}, {"exact", true}},
       "document: no block selects a record of a file the document names (2 in all); --exact "
       "applies only a document that selects every one."},
      {"test",
       {{"root", state.Root() + "/absent"}, {"document", kQwkChange}},
       "Cannot resolve the existing directory."},
      {"set",
       {{"root", state.Root()}, {"document", kQwkChange}, {"planSha256", std::string(64, '0')}},
       "The plan is not the one expected; plan again and review it."},
      {"launch",
       {{"root", state.Root()}, {"document", kQwkChange}},
       "Use corvane-state dsc get|test|set|export, the instance on standard input."},
  };
  const testing::Tree before = SnapshotTree(state.Root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    const DscAnswer answer = Dsc(c.operation, c.instance);
    EXPECT_TRUE(answer.refused);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, ErrorLine(c.message));
  }
  testing::ExpectSameTree(before, SnapshotTree(state.Root()));
}

// Through the program's dispatch: the word dsc in any case, the instance
// read from standard input only when an operation is named (a call without
// one must not wait for input that never comes).
TEST(DscResource, TheProgramReadsTheInstanceOnlyForAnOperation) {
  StateRoot state;
  int reads = 0;
  const StateInput input = [&] {
    ++reads;
    return Json{{"root", state.Root()}, {"document", kQwkChange}}.dump();
  };
  StringOutput out;
  StringOutput err;
  EXPECT_EQ(RunStateProgram({"DSC", "test"}, out, err, SystemCommitEnvironment(), input), 0);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(out.Text().substr(out.Text().size() - 14), "[\"document\"]\r\n");
  EXPECT_EQ(err.Text(), "");
  for (const Arguments& args :
       {Arguments{"dsc"}, Arguments{"dsc", "tset"}, Arguments{"dsc", "test", "extra"}}) {
    StringOutput refused_out;
    StringOutput refused_err;
    EXPECT_EQ(RunStateProgram(args, refused_out, refused_err, SystemCommitEnvironment(), input), 2);
    EXPECT_EQ(refused_out.Text(), "");
    // The engine's error line, then the program's own, on one stream.
    const std::string usage =
        "Use corvane-state dsc get|test|set|export, the instance on standard input.";
    EXPECT_EQ(refused_err.Text(),
              "{\"error\":\"" + usage + "\"}\r\n" + testing::StateErrorLine(usage));
  }
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace corvane
