// corvane-state's machine interface through its in-process entry: the --json
// object of a plan, an apply and a refusal, compared whole; the plan's digest
// against its description in plan_digest.h; --expect-plan refusing a plan
// that changed between review and apply; --detailed-exitcode; the document
// read from standard input.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "state/state_json.h"
#include "state/state_program.h"
#include "support/state_root.h"
#include "write/transaction_record.h"
#include "write/writer_lock.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;
using testing::CommandResult;
using testing::Lines;
using testing::StateErrorLine;
using testing::StateRoot;

// A run whose standard input holds `input`.
CommandResult RunWithInput(const Arguments& args, const std::string& input) {
  return testing::RunEntry([&](Output& out, Output& err) {
    return RunStateProgram(args, out, err, SystemCommitEnvironment(), [&] { return input; });
  });
}

CommandResult RunPlain(const Arguments& args) {
  return RunWithInput(args, "standard input is not read here");
}

// The one object on standard output: a single line ending CR LF.
Json OnlyObject(const std::string& out) {
  EXPECT_TRUE(out.ends_with("\r\n")) << out;
  EXPECT_EQ(out.find("\r\n"), out.size() - 2) << out;
  return Json::parse(out);
}

std::string Hex(const Bytes& bytes) { return Sha256Hex(bytes); }

// The digest as plan_digest.h describes it, made here from its parts.
std::string DescribedDigest(const std::string& document, bool skip_missing, bool exact,
                            const std::vector<std::pair<std::string, Bytes>>& files) {
  std::string text = "corvane-state plan 1\n";
  text += skip_missing ? "skip-missing=1\n" : "skip-missing=0\n";
  text += exact ? "exact=1\n" : "exact=0\n";
  text += "document=" + std::to_string(document.size()) + "\n" + document;
  for (const auto& [name, bytes] : files) text += "file=" + name + " " + Hex(bytes) + "\n";
  return Sha256Hex(text);
}

// Lines 1-5 change a message base, 6-9 a credential and the name of the
// configuration.
constexpr const char kTwoFiles[] =
    "[set-record mbases.dat]\r\n[Match]\r\nName=General\r\n[Fields]\r\nMaxMsgs=1500\r\n"
    "[set-record velkor.dat]\r\n[Fields]\r\nSysPass=harbour-99\r\nBBSName=Light\r\n";

class StateJson : public ::testing::Test {
 protected:
  std::string Root() const { return ResolveRoot(state_.Root()); }
  std::string Target(const std::string& relative) const {
    std::string path = Root();
    for (std::size_t start = 0;;) {
      const std::size_t slash = relative.find('/', start);
      path = platform::JoinPath(path, relative.substr(start, slash - start));
      if (slash == std::string::npos) return path;
      start = slash + 1;
    }
  }

  // The report of kTwoFiles planned on the root as it is now.
  Json TwoFilesPlan() const {
    const std::string digest =
        DescribedDigest(kTwoFiles, false, false,
                        {{"mbases.dat", state_.Install().ReadFile("data/mbases.dat")},
                         {"velkor.dat", state_.Install().ReadFile("velkor.dat")}});
    return {{"formatVersion", 1},
            {"action", "plan"},
            {"changed", true},
            {"requiresStopped", true},
            {"planSha256", digest},
            {"transaction", nullptr},
            {"warnings", Json::array()},
            {"skipped", Json::array()},
            {"unmanaged", Json::array()},
            {"files",
             {{{"file", "mbases.dat"},
               {"target", Target("data/mbases.dat")},
               {"refusal", nullptr},
               {"warnings", Json::array()},
               {"recordsBefore", 3},
               {"recordsAfter", 3},
               {"changedFields", 1},
               {"hiddenBytesChanged", 0},
               {"backup", nullptr},
               {"sha256", nullptr},
               {"changes",
                {{{"record", 0},
                  {"key", {{"FileName", ""}}},
                  {"line", 5},
                  {"field", "MaxMsgs"},
                  {"before", "500"},
                  {"after", "1500"}}}}},
              {{"file", "velkor.dat"},
               {"target", Target("velkor.dat")},
               {"refusal", nullptr},
               {"warnings", Json::array()},
               {"recordsBefore", 1},
               {"recordsAfter", 1},
               {"changedFields", 2},
               {"hiddenBytesChanged", 0},
               {"backup", nullptr},
               {"sha256", nullptr},
               {"changes",
                {{{"record", 0},
                  {"key", nullptr},
                  {"line", 9},
                  {"field", "BBSName"},
                  {"before", "Harbour Light BBS"},
                  {"after", "Light"}},
                 {{"record", 0},
                  {"key", nullptr},
                  {"line", 8},
                  {"field", "SysPass"},
                  {"secret", true}}}}}}}};
  }

  StateRoot state_;
};

// The plan's object holds every changed field with the line that set it, a
// credential only as secret; the text plan names the same digest; the
// apply's object is the plan's with the transaction, each backup copy and
// the digest of each file's new bytes.
TEST_F(StateJson, APlanAndItsApplyAreOneObjectOfEveryChange) {
  const std::string document = state_.Document(kTwoFiles);
  const Json expected = TwoFilesPlan();
  const CommandResult plan = RunPlain({state_.Root(), document, "--json"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.err, "");
  EXPECT_EQ(OnlyObject(plan.out), expected);
  EXPECT_EQ(plan.out.find("harbour-99"), std::string::npos);

  const CommandResult text = RunPlain({state_.Root(), document});
  const std::vector<std::string> lines = testing::SplitLines(text.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "PlanSHA256=" + expected["planSha256"].get<std::string>());
  EXPECT_EQ(lines.back(), "RequiresStopped=true");

  const CommandResult applied = RunPlain({state_.Root(), document, "--apply", "--json"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  Json object = OnlyObject(applied.out);
  const std::string id = object["transaction"].get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  Json want = expected;
  want["action"] = "applied";
  want["transaction"] = id;
  const char* files[][2] = {{"mbases", "data/mbases.dat"}, {"velkor", "velkor.dat"}};
  for (std::size_t i = 0; i < 2; ++i) {
    want["files"][i]["backup"] =
        Target("backups/corvane-" + std::string(files[i][0]) + "-" + id + ".dat");
    want["files"][i]["sha256"] = Hex(state_.Install().ReadFile(files[i][1]));
  }
  EXPECT_EQ(object, want);
  EXPECT_EQ(OnlyObject(RunPlain({state_.Root(), document, "--json", "--apply"}).out)["action"],
            "unchanged");
}

// While a transaction is open the plan warns, and each file names the
// commit's refusal, as the text's Warning= and Refusal= lines do.
TEST_F(StateJson, AnOpenTransactionIsAWarningAndEachFilesRefusal) {
  testing::WriteFileText(state_.Install().PathOf(kTransactionRecordName), "");
  const CommandResult plan = RunPlain({state_.Root(), state_.Document(kTwoFiles), "--json"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  const Json object = OnlyObject(plan.out);
  EXPECT_EQ(object["warnings"], Json::array({kOpenTransactionRefusal}));
  ASSERT_EQ(object["files"].size(), 2u);
  for (const Json& file : object["files"]) {
    EXPECT_EQ(file["refusal"], kOpenTransactionRefusal) << file["file"];
    EXPECT_EQ(file["warnings"], Json::array());
  }
}

// The text apply holds the plan's change between its Transaction= line and
// its Backup.N= lines.
TEST_F(StateJson, TheTextApplyRepeatsThePlansChange) {
  const std::string document = state_.Document(kTwoFiles);
  const CommandResult applied = RunPlain({state_.Root(), document, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const std::vector<std::string> lines = testing::SplitLines(applied.out);
  ASSERT_GT(lines.size(), 2u);
  const std::string id = lines[1].substr(std::string("Transaction=").size());
  EXPECT_EQ(applied.out, Lines({"Action=Applied",
                                "Transaction=" + id,
                                "File.1=mbases.dat",
                                "File.2=velkor.dat",
                                "File=mbases.dat",
                                "Target=" + Target("data/mbases.dat"),
                                "RecordsBefore=3",
                                "RecordsAfter=3",
                                "Before.0.MaxMsgs=500",
                                "After.0.MaxMsgs=1500",
                                "HiddenBytesChanged=0",
                                "ChangedFields=1",
                                "File=velkor.dat",
                                "Target=" + Target("velkor.dat"),
                                "RecordsBefore=1",
                                "RecordsAfter=1",
                                "Before.0.BBSName=Harbour Light BBS",
                                "After.0.BBSName=Light",
                                "SecretChanged.0.SysPass=true",
                                "HiddenBytesChanged=0",
                                "ChangedFields=2",
                                "Backup.1=" + Target("backups/corvane-mbases-" + id + ".dat"),
                                "DataSHA256.1=" + Hex(state_.Install().ReadFile("data/mbases.dat")),
                                "Backup.2=" + Target("backups/corvane-velkor-" + id + ".dat"),
                                "DataSHA256.2=" + Hex(state_.Install().ReadFile("velkor.dat"))}));
}

// A record a block creates: each of its fields is marked created and names
// the entry that set it, or the block's header for a field it did not name;
// the last block that sets a field of the record is the one named.
TEST_F(StateJson, ACreatedRecordsFieldsNameTheirLines) {
  const std::string document = state_.Document(
      "[set-record mbases.dat]\r\n[Match]\r\nName=Fishing\r\n[Options]\r\nCreate=true\r\n"
      "UniqueField=Index\r\n[Fields]\r\nQwkName=FISH\r\nMaxMsgs=10\r\nFileName=fishing\r\n"
      "[set-record mbases.dat]\r\n[Match]\r\nName=Fishing\r\n[Fields]\r\n  maxmsgs = 10\r\n");
  const CommandResult plan = RunPlain({state_.Root(), document, "--json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const Json object = OnlyObject(plan.out);
  const Json& file = object["files"][0];
  EXPECT_EQ(file["recordsAfter"], 4);
  EXPECT_EQ(file["changes"].size(), file["changedFields"].get<std::size_t>());
  std::map<std::string, Json> by_field;
  for (const Json& change : file["changes"]) {
    EXPECT_EQ(change["record"], 3);
    EXPECT_EQ(change["created"], true);
    EXPECT_FALSE(change.contains("before"));
    by_field[change["field"].get<std::string>()] = change;
  }
  EXPECT_EQ(by_field["QwkName"], Json({{"record", 3},
                                       {"key", {{"FileName", "fishing"}}},
                                       {"created", true},
                                       {"line", 8},
                                       {"field", "QwkName"},
                                       {"after", "FISH"}}));
  EXPECT_EQ(by_field["MaxMsgs"]["line"], 15);
  EXPECT_EQ(by_field["MaxMsgs"]["after"], "10");
  EXPECT_EQ(by_field["Name"]["line"], 11);  // set by the Match of the later block
  EXPECT_EQ(by_field["Index"]["line"], 11);
  EXPECT_EQ(by_field["FileName"]["line"], 10);
}

// --skip-missing and --exact in the object: the field left out with its line
// and value, and each record no block selects.
TEST_F(StateJson, SkippedFieldsAndUnmanagedRecords) {
  const std::string document = state_.Document(
      "[set-record velkor.dat]\r\n[Fields]\r\nLogging.LogDays=30\r\nBBSName=Harbour Light BBS\r\n"
      "[set-record mbases.dat]\r\n[Match]\r\nIndex=1\r\n[Fields]\r\nMaxMsgs=500\r\n");
  const CommandResult plan =
      RunPlain({state_.Root(), document, "--json", "--exact", "--skip-missing"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const Json object = OnlyObject(plan.out);
  EXPECT_EQ(object["action"], "unchanged");
  EXPECT_EQ(
      object["skipped"],
      Json::parse(R"([{"line":3,"file":"velkor.dat","field":"Logging.LogDays","value":"30"}])"));
  // The fixture's bases have no FileName: their key is the empty one.
  EXPECT_EQ(object["unmanaged"],
            Json::parse(R"([{"file":"mbases.dat","record":1,"key":{"FileName":""}},
                            {"file":"mbases.dat","record":2,"key":{"FileName":""}}])"));
  EXPECT_EQ(object["files"], Json::array());
  EXPECT_EQ(object["planSha256"],
            DescribedDigest(testing::ReadFileTextForTest(document), true, true,
                            {{"velkor.dat", state_.Install().ReadFile("velkor.dat")},
                             {"mbases.dat", state_.Install().ReadFile("data/mbases.dat")}}));
}

// A credential left out is marked secret and carries no value; every other
// value is shown escaped, as on the Skipped lines.
TEST(StateJsonObject, ASkippedCredentialCarriesNoValue) {
  StatePlan plan;
  plan.skipped = {{7, "velkor.dat", "Logging.LogDays", "3\t0"},
                  {9, "velkor.dat", "Old\x01SysPass", "harbour-99"}};
  const std::string line = JsonLine(PlanJson(plan, StateDocument{}, std::string(64, 'a')));
  EXPECT_EQ(line.find("harbour-99"), std::string::npos);
  EXPECT_EQ(Json::parse(line)["skipped"],
            Json::parse(R"([{"line":7,"file":"velkor.dat","field":"Logging.LogDays",
                             "value":"3\\x090"},
                            {"line":9,"file":"velkor.dat","field":"Old\\x01SysPass",
                             "secret":true}])"));
}

// A refusal keeps its error line and status 2 and prints its object: with
// the document line its message names, or without "line".
TEST_F(StateJson, ARefusalIsAnObjectBesideItsErrorLine) {
  const std::string bad = state_.Document("# c\r\n[set-recrd mbases.dat]\r\n");
  const std::string good = state_.Document(kTwoFiles, "good.txt");
  const std::string unknown_block =
      bad +
      " line 2: unknown command set-recrd; a block is one of set-record, set-config, "
      "set-server, set-archive, ban-event.";
  struct Case {
    Arguments args;
    std::string message;
    std::optional<int> line;
  };
  const std::vector<Case> cases = {
      {{state_.Root(), bad, "--json"}, unknown_block, 2},
      {{state_.Root(), bad, "--apply", "--json"}, unknown_block, 2},
      {{state_.Root(), good, "--json", "--apply", "--expect-plan", "00"},
       "The plan is not the one expected; plan again and review it.",
       std::nullopt},
      {{state_.Root(), good, "--json", "--bogus"},
       "Use corvane-state ROOT STATE [--skip-missing] [--exact] [--json] [--detailed-exitcode | "
       "--apply [--expect-plan DIGEST]], export ROOT [FILE.dat ...] [--without-paths] or recover "
       "ROOT [--apply] [--json].",
       std::nullopt},
      {{"recover", state_.Install().PathOf("absent"), "--json"}, "", std::nullopt},
  };
  const testing::Tree before = testing::SnapshotTree(state_.Root());
  for (const Case& test : cases) {
    SCOPED_TRACE(test.args[2]);
    const CommandResult result = RunPlain(test.args);
    EXPECT_EQ(result.status, 2);
    ASSERT_TRUE(result.err.starts_with("corvane-state: ")) << result.err;
    const std::string message =
        test.message.empty() ? result.err.substr(15, result.err.size() - 17) : test.message;
    EXPECT_EQ(result.err, StateErrorLine(message));
    Json expected = {{"formatVersion", 1}, {"action", "refused"}, {"message", message}};
    if (test.line) expected["line"] = *test.line;
    EXPECT_EQ(OnlyObject(result.out), expected);
  }
  // Without --json the refusal is the error line alone.
  const CommandResult text = RunPlain({state_.Root(), bad});
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, StateErrorLine(unknown_block));
  testing::ExpectSameTree(before, testing::SnapshotTree(state_.Root()));
}

// --detailed-exitcode: 0 unchanged, 1 a change pending, 2 refused; the
// report is the same as without it.
TEST_F(StateJson, DetailedExitCodeTellsTheOutcome) {
  const std::string changing = state_.Document(kTwoFiles);
  const std::string unchanged = state_.Document("", "empty.txt");
  const std::string refused = state_.Document("[set-recrd mbases.dat]\r\n", "bad.txt");
  struct Case {
    std::string document;
    int status;
  };
  for (const Case& test : {Case{unchanged, 0}, Case{changing, 1}, Case{refused, 2}}) {
    for (const char* json : {"", "--json"}) {
      SCOPED_TRACE(test.document + " " + json);
      Arguments args{state_.Root(), test.document};
      if (*json != 0) args.push_back(json);
      const CommandResult plain = RunPlain(args);
      args.push_back("--detailed-exitcode");
      const CommandResult detailed = RunPlain(args);
      EXPECT_EQ(detailed.status, test.status);
      EXPECT_EQ(plain.status, test.status == 2 ? 2 : 0);
      EXPECT_EQ(detailed.out, plain.out);
      EXPECT_EQ(detailed.err, plain.err);
    }
  }
}

// STATE "-": the document from standard input plans and applies as the same
// document from a file, digest included; messages call it standard input.
TEST_F(StateJson, StandardInputIsADocument) {
  const std::string file = state_.Document(kTwoFiles);
  const CommandResult from_file = RunPlain({state_.Root(), file, "--json"});
  // Line ends as LF only: the text is read as a request file is.
  std::string lf = kTwoFiles;
  for (std::size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
  const CommandResult from_input = RunWithInput({state_.Root(), "-", "--json"}, lf);
  EXPECT_EQ(from_input.status, 0) << from_input.err;
  EXPECT_EQ(from_input.out, from_file.out);

  const CommandResult refused = RunWithInput({state_.Root(), "-"}, "\r\n[set-recrd x]\r\n");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, StateErrorLine("standard input line 2: unknown command set-recrd; a block "
                                        "is one of set-record, set-config, set-server, "
                                        "set-archive, ban-event."));
  const CommandResult json = RunWithInput({state_.Root(), "-", "--json"}, "[set-recrd x]\r\n");
  EXPECT_EQ(OnlyObject(json.out)["line"], 1);

  const CommandResult applied = RunWithInput({state_.Root(), "-", "--apply"}, kTwoFiles);
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(RunPlain({state_.Root(), file}).out, Lines({"Action=Unchanged"}));
}

// --expect-plan: the digest of the reviewed plan applies; a change made to a
// planned file after the review, or to the document, or another option,
// refuses the apply with one line and every byte of the tree as it was.
TEST_F(StateJson, ExpectPlanAppliesOnlyTheReviewedPlan) {
  const std::string document = state_.Document(kTwoFiles);
  const std::string digest =
      OnlyObject(RunPlain({state_.Root(), document, "--json"}).out)["planSha256"]
          .get<std::string>();
  const std::string refusal =
      StateErrorLine("The plan is not the one expected; plan again and review it.");

  // Another writer changes a planned file between the review and the apply.
  const std::string request = state_.Document("[Fields]\r\nSysopName=Kit Fell\r\n", "set.ini");
  const CommandResult other =
      testing::RunInProcess({"set-config", state_.Root(), request, "--apply"});
  ASSERT_EQ(other.status, 0) << other.err;
  testing::Tree before = testing::SnapshotTree(state_.Root());
  for (const Arguments& args :
       std::vector<Arguments>{{state_.Root(), document, "--apply", "--expect-plan", digest},
                              {state_.Root(), "-", "--expect-plan", digest, "--apply"}}) {
    const CommandResult result = RunWithInput(args, kTwoFiles);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal);
    testing::ExpectSameTree(before, testing::SnapshotTree(state_.Root()));
  }

  // Planned anew, the digest applies; the same document with another option
  // or one more line does not.
  const std::string again =
      OnlyObject(RunPlain({state_.Root(), document, "--json"}).out)["planSha256"]
          .get<std::string>();
  EXPECT_NE(again, digest);
  const std::string longer = state_.Document(std::string(kTwoFiles) + "# reviewed\r\n", "l.txt");
  for (const Arguments& args : std::vector<Arguments>{
           {state_.Root(), document, "--skip-missing", "--apply", "--expect-plan", again},
           {state_.Root(), document, "--exact", "--apply", "--expect-plan", again},
           {state_.Root(), longer, "--apply", "--expect-plan", again}}) {
    const CommandResult result = RunPlain(args);
    EXPECT_EQ(result.status, 2) << args[2];
    EXPECT_EQ(result.err, refusal);
  }
  testing::ExpectSameTree(before, testing::SnapshotTree(state_.Root()));
  const CommandResult applied =
      RunPlain({state_.Root(), document, "--apply", "--expect-plan", again});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_TRUE(applied.out.starts_with("Action=Applied\r\n")) << applied.out;
}

}  // namespace
}  // namespace corvane
