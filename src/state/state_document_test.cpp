// The split of a document into its blocks: which lines are headers, the
// line number of each header, and the request text each block keeps (every
// line up to the next header, byte for byte, comments and blank lines
// included), on texts as the document's reader gives them and on texts
// whose lines hold a lone CR or LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tool_error.h"
#include "state/state_document.h"

namespace corvane {
namespace {

struct ExpectedBlock {
  std::size_t line;
  std::string command;
  std::vector<std::string> arguments;
  std::string text;
};

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<ExpectedBlock> blocks;
};

std::vector<SplitCase> SplitCases() {
  return {
      {"empty", "", {}},
      {"comments only", "# a\r\n; b\r\n\r\n", {}},
      {"a header alone", "[set-config]\r\n", {{1, "set-config", {}, ""}}},
      {"a header without its CR LF", "[set-config]", {{1, "set-config", {}, ""}}},
      {"comments before, the request and comments after",
       "# head\r\n\r\n[set-record mbases.dat]\r\n[Match]\r\nIndex=1\r\n# note\r\n\r\n",
       {{3, "set-record", {"mbases.dat"}, "[Match]\r\nIndex=1\r\n# note\r\n\r\n"}}},
      {"two blocks, the second header indented and in upper case",
       "[set-config]\r\n[Fields]\r\nBBSName=x\r\n \t[SET-SERVER  TELNET]\t\r\n[fields]\r\nPort=1",
       {{1, "set-config", {}, "[Fields]\r\nBBSName=x\r\n"},
        {4, "set-server", {"TELNET"}, "[fields]\r\nPort=1"}}},
      {"section headers of any case and spacing stay in the block",
       "[ban-event]\r\n  [OPTIONS]\r\n[Match]  \r\n\x01[fields]\r\n",
       {{1, "ban-event", {}, "  [OPTIONS]\r\n[Match]  \r\n\x01[fields]\r\n"}}},
      {"a lone CR or LF is part of its line",
       "[set-config]\r\nA=1\rB\nC\r\r\n[set-archive ZIP 1]\r\nx\n",
       {{1, "set-config", {}, "A=1\rB\nC\r\r\n"}, {3, "set-archive", {"ZIP", "1"}, "x\n"}}},
      {"adjacent headers",
       "[set-config]\r\n[set-config]\r\n\r\n",
       {{1, "set-config", {}, ""}, {2, "set-config", {}, "\r\n"}}},
  };
}

void ExpectBlocks(const StateDocument& document, const std::vector<ExpectedBlock>& blocks) {
  ASSERT_EQ(document.blocks.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const StateBlock& block = document.blocks[i];
    EXPECT_EQ(block.line, blocks[i].line);
    EXPECT_EQ(block.command, blocks[i].command);
    EXPECT_EQ(block.arguments, blocks[i].arguments);
    // Compared whole, not printed: a request may take megabytes.
    EXPECT_TRUE(block.text == blocks[i].text) << "the text of block " << i;
    EXPECT_TRUE(BlockRequest(block) == blocks[i].text) << "the request of block " << i;
  }
}

TEST(StateDocument, BlocksRunFromTheirHeaderToTheNextHeader) {
  for (const SplitCase& c : SplitCases()) {
    SCOPED_TRACE(c.name);
    ExpectBlocks(ParseStateDocument("DOC", c.text), c.blocks);
  }
}

// Malformed documents, each with its refusal.
std::vector<std::pair<std::string, std::string>> MalformedCases() {
  return {
      {"# c\r\nBBSName=x\r\n",
       "DOC line 2: expected a block header such as [set-record FILE.dat]."},
      {"\r\n  [Fields]\r\n", "DOC line 2: expected a block header such as [set-record FILE.dat]."},
      {"[set-config]\r\n[ fields ]\r\n",
       "DOC line 2: unknown command fields; a block is one of set-record, set-config, "
       "set-server, set-archive, ban-event."},
      {"x\r\r\n", "DOC line 1: expected a block header such as [set-record FILE.dat]."},
      {"\n\r\n[]\r\n", "DOC line 2: a block header names a write command."},
  };
}

std::string RefusalOf(const std::string& text) {
  try {
    ParseStateDocument("DOC", text);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "not refused";
}

// "DOC line N: ..." with N moved on by `lines`.
std::string Shifted(const std::string& message, std::size_t lines) {
  const std::size_t at = message.find(':', 9);
  return "DOC line " + std::to_string(std::stoul(message.substr(9, at - 9)) + lines) +
         message.substr(at);
}

TEST(StateDocument, MalformedLinesAreRefusedWithTheirNumber) {
  for (const auto& [text, message] : MalformedCases()) {
    EXPECT_EQ(RefusalOf(text), message) << text;
  }
}

// A large document is scanned in pieces side by side (at least two once it
// holds 4 MiB, on a machine of two processors or more): its blocks and its
// first fault are the ones a scan line after line meets. Each case follows
// a run of comment lines that fills the first piece, so that its lines fall
// in a later one; and every case that starts with a header follows a block
// whose request crosses into a later piece.
TEST(StateDocument, ALargeDocumentScannedInPiecesGivesTheSameBlocksAndFaults) {
  const std::size_t filler_lines = 700000;  // of 8 characters: 5.3 MiB
  std::string comments;
  std::string request;
  for (std::size_t i = 0; i < filler_lines; ++i) {
    comments += "# pad\r\n";
    request += "Pad=12\r\n";
  }
  for (const SplitCase& c : SplitCases()) {
    SCOPED_TRACE(c.name);
    std::vector<ExpectedBlock> after_comments = c.blocks;
    for (ExpectedBlock& block : after_comments) block.line += filler_lines;
    ExpectBlocks(ParseStateDocument("DOC", comments + c.text), after_comments);
    if (!c.text.starts_with('[')) continue;
    std::vector<ExpectedBlock> after_block = {{1, "set-config", {}, request}};
    for (ExpectedBlock block : c.blocks) {
      block.line += filler_lines + 1;
      after_block.push_back(block);
    }
    ExpectBlocks(ParseStateDocument("DOC", "[set-config]\r\n" + request + c.text), after_block);
  }
  for (const auto& [text, message] : MalformedCases()) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RefusalOf(comments + text), Shifted(message, filler_lines));
  }
  // A line of a block is no fault wherever it falls; a fault in a later
  // piece is refused with its number in the whole document.
  EXPECT_EQ(RefusalOf("[set-config]\r\n" + comments + "BBSName=x\r\n[nosuch]\r\n"),
            "DOC line " + std::to_string(filler_lines + 3) +
                ": unknown command nosuch; a block is one of set-record, set-config, set-server, "
                "set-archive, ban-event.");
}

// The lines of a text as the search for each CR LF in turn finds them,
// with the line ends at every place in and across the words it reads.
std::vector<std::string> SearchedLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return lines;
}

TEST(StateDocument, ForEachLineSplitsAtEachCrLf) {
  std::vector<std::string> texts = {"",        "a", "\r\n", "\r\n\r\n", "\n\r", "a\rb\nc\r\r\n",
                                    "\r\r\n\n"};
  for (std::size_t before = 0; before <= 17; ++before) {
    for (std::size_t after = 0; after <= 17; ++after) {
      texts.push_back(std::string(before, 'x') + "\r\n" + std::string(after, 'y'));
      texts.push_back(std::string(before, '\n') + "\r\n" + std::string(after, '\r'));
    }
  }
  for (const std::string& text : texts) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, SearchedLines(text)) << text;
  }
}

}  // namespace
}  // namespace corvane
