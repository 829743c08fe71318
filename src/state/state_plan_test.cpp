// The plan's own way through set-record blocks (each block's lines split once
// for both the missing-field check and the request parse, the entries kept as
// views of the document's text, leaves found by trying the next one first,
// plain values taken as they stand) against set-record itself, whose request
// file is read, parsed and applied by the command: a document applies to
// exactly the bytes the separate commands give, one after the other, and
// refuses at the first block the command refuses, with the command's message
// and the block's line, leaving the file as it was. The requests meet those
// paths: duplicate and case-different keys, missing fields with and without
// --skip-missing, escaped and padded values, CR/LF mixes and a byte-order
// mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/output.h"
#include "state/plan_report.h"
#include "state/state_plan.h"
#include "support/state_root.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::RunState;
using testing::StateRoot;

struct Case {
  const char* name;
  // One block each: the request's lines. A line starting with "?" names a
  // field no release's layout holds: only the document holds it (without
  // the "?"), and the plan refuses it with or without --skip-missing.
  std::vector<std::vector<std::string>> blocks;
  // The line ends, taken in turn, line after line.
  std::vector<std::string> ends = {"\r\n"};
  std::string mark;  // before the document and each request file
  // The key of the entry a refusal concerns, whose line the plan names;
  // empty when the refusal concerns the block (its header line).
  std::string entry;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"keys in any case",
       {{"[match]", "iNdEx=2", "[FIELDS]", "nAmE=Lower", "MAXMSGS=3", "qwkname=low"}}},
      {"a duplicate key in another case", {{"[Match]", "Index=1", "[Fields]", "Name=a", "NAME=b"}}},
      {"a duplicate Match key", {{"[Match]", "Index=1", "index=1", "[Fields]", "Name=a"}}},
      {"the same key in two sections", {{"[Match]", "Index=3", "[Fields]", "Index=3", "Name=c"}}},
      {"escaped and padded values",
       {{"[Match]", "Index=1", "[Fields]", "Name=\\x20padded\\x20", "Sponsor=  trimmed  ",
         "EchoGroup=\\x41", "QwkName=a\\x5Cb", "Origin=\\X41\\x4a\\x4", "Header==a=b="}}},
      {"an escape that makes a string too long",
       {{"[Match]", "Index=1", "[Fields]", "QwkName=ABCDEFGHIJKL\\x4D\\x4E"}},
       {"\r\n"},
       "",
       "QwkName"},
      {"a control character in a value",
       {{"[Match]", "Index=1", "[Fields]", "Name=a\x01z"}},
       {"\r\n"},
       "",
       "Name"},
      {"numbers in their forms and out of range",
       {{"[Match]", "Index=$2", "[Fields]", "MaxMsgs=%101", "Created=-5", "MaxAge=&17"},
        {"[Match]", "Index=2", "[Fields]", "maxMSGS=70000"}},
       {"\r\n"},
       "",
       "maxMSGS"},
      {"a Match value out of range",
       {{"[Match]", "Index=1", "[Fields]", "MaxMsgs=1"},
        {"[Match]", "Index=99999999999", "[Fields]", "MaxMsgs=2"}},
       {"\r\n"},
       "",
       "Index"},
      {"missing fields, skipped",
       {{"[Match]", "?Bogus=1", "Index=1", "[Fields]", "?Res=2", "Name=Kept", "?bogus=3"},
        {"[Match]", "Index=2", "[Fields]", "MaxMsgs=7", "?Other=1"}}},
      {"a missing field ahead of a refusal",
       {{"[Match]", "Index=1", "[Fields]", "MaxMsgs=99999"},
        {"[Match]", "Index=2", "[Fields]", "?Other=1", "Name=x"}},
       {"\r\n"},
       "",
       "MaxMsgs"},
      {"a block that creates a record, then one that sets it (one field again, equal)",
       {{"[Match]", "Name=New base", "[Fields]", "MaxMsgs=5", "[Options]", "Create=true",
         "UniqueField=Index"},
        {"[Match]", "Name=New base", "[Fields]", "MaxMsgs=05", "QwkName=NEW"}}},
      {"a record that no longer matches",
       {{"[Match]", "Index=1", "[Fields]", "Index=9"},
        {"[Match]", "Index=1", "[Fields]", "Name=gone"}}},
      {"sections out of order, blank lines and comments",
       {{"; first", "[Fields]", "", "  Name = spaced value  ", "# note", "[Match]",
         "\tIndex\t=\t3"}}},
      {"a section twice", {{"[Match]", "Index=1", "[Fields]", "Name=x", "[match]", "Index=2"}}},
      {"an entry before any section", {{"Name=x", "[Match]", "Index=1", "[Fields]", "Name=y"}}},
      {"line ends of every kind, taken in turn",
       {{"[Match]", "Index=2", "[Fields]", "Name=Mixed", "MaxMsgs=12", "QwkName=MIX"},
        {"[Match]", "Index=3", "[Fields]", "Name=Again"}},
       {"\r\n", "\n", "\r"}},
      {"a byte-order mark",
       {{"[Match]", "Index=1", "[Fields]", "Name=Marked", "EchoGroup=Z"}},
       {"\n"},
       "\xEF\xBB\xBF"},
  };
  return cases;
}

// The case's lines, joined with its line ends in turn; `document` keeps the
// lines of missing fields.
struct Texts {
  std::string document;
  std::vector<std::string> requests;  // set-record's, one for each block
  std::vector<std::size_t> headers;   // each block's header line
  std::string unknown;                // "line N: FIELD" of the first unknown field, or empty
  // Of each block, the document line of the case's entry key (0: none).
  std::vector<std::size_t> entry_lines;
};

Texts TextsOf(const Case& test) {
  Texts texts;
  texts.document = test.mark;
  std::size_t number = 0;
  std::size_t turn = 0;
  const auto end = [&] { return test.ends[turn++ % test.ends.size()]; };
  for (const std::vector<std::string>& lines : test.blocks) {
    texts.headers.push_back(++number);
    texts.entry_lines.push_back(0);
    texts.document += "[set-record mbases.dat]" + end();
    std::string request = test.mark;
    for (const std::string& line : lines) {
      const std::string_view text =
          line.starts_with('?') ? std::string_view(line).substr(1) : std::string_view(line);
      texts.document += std::string(text) + end();
      ++number;
      if (!test.entry.empty() && text.starts_with(test.entry + "=")) {
        texts.entry_lines.back() = number;
      }
      if (line.starts_with('?')) {
        const std::string field(text.substr(0, text.find('=')));
        if (texts.unknown.empty()) texts.unknown = " line " + std::to_string(number) + ": " + field;
      } else {
        request += line + test.ends[(turn - 1) % test.ends.size()];
      }
    }
    texts.requests.push_back(request);
  }
  return texts;
}

TEST(StatePlanAgreement, SetRecordBlocksApplyAndRefuseAsTheSetRecordCommandsDo) {
  for (const Case& test : Cases()) {
    SCOPED_TRACE(test.name);
    const Texts texts = TextsOf(test);
    StateRoot by_commands;
    StateRoot by_document;
    const Bytes before = by_document.Install().ReadFile("data/mbases.dat");
    const std::string document = by_document.Document(texts.document);

    // set-record, block after block, up to the first refusal.
    std::string refusal;
    for (std::size_t i = 0; i < texts.requests.size() && refusal.empty(); ++i) {
      const std::string request =
          by_commands.Document(texts.requests[i], "request" + std::to_string(i) + ".ini");
      const CommandResult result = testing::RunInProcess(
          {"set-record", by_commands.Root(), "mbases.dat", request, "--apply"});
      if (result.status != 0) {
        ASSERT_TRUE(result.err.starts_with("corvane: ")) << result.err;
        const std::size_t line = texts.entry_lines[i];
        refusal = line == 0 ? document + " line " + std::to_string(texts.headers[i]) + ": "
                            : document + " line " + std::to_string(line) + ": " + test.entry + ": ";
        refusal += result.err.substr(9);
      }
    }

    if (!texts.unknown.empty()) {
      for (const bool skip : {false, true}) {
        Arguments args{by_document.Root(), document, "--apply"};
        if (skip) args.push_back("--skip-missing");
        const CommandResult refused = RunState(args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, testing::StateErrorLine(
                                   document + texts.unknown +
                                   ": Unknown field; no known release's layout of mbases.dat "
                                   "holds it."));
      }
      EXPECT_EQ(by_document.Install().ReadFile("data/mbases.dat"), before);
      continue;
    }
    const CommandResult applied =
        RunState({by_document.Root(), document, "--apply", "--skip-missing"});
    if (!refusal.empty()) {
      EXPECT_EQ(applied.status, 2);
      EXPECT_EQ(applied.err, "corvane-state: " + refusal);
      EXPECT_EQ(by_document.Install().ReadFile("data/mbases.dat"), before);
    } else {
      EXPECT_EQ(applied.status, 0) << applied.err;
      EXPECT_EQ(by_document.Install().ReadFile("data/mbases.dat"),
                by_commands.Install().ReadFile("data/mbases.dat"));
    }
  }
}

// A Skipped line carries the value left out, escaped; a credential's line
// names the field alone, as no output ever carries a credential's value.
TEST(StatePlanSkipped, AValueIsShownEscapedAndACredentialsNever) {
  StatePlan plan;
  plan.skipped = {{7, "velkor.dat", "Logging.LogDays", "3\t0"},
                  {9, "velkor.dat", "Old\x01SysPass", "harbour-99"},
                  {11, "velkor.dat", "CryptKey", "k"}};
  StringOutput out;
  PrintSkipped(out, plan);
  EXPECT_EQ(out.Text(), testing::Lines({"Skipped.7=velkor.dat Logging.LogDays=3\\x090",
                                        "Skipped.9=velkor.dat Old\\x01SysPass",
                                        "Skipped.11=velkor.dat CryptKey"}));
}

}  // namespace
}  // namespace corvane
