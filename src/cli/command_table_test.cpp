// The command table's own rules, which dispatch, the usage text and
// corvane-preview rely on: distinct lower-case words, each row's usage line
// beginning with its word, and a previewable row's line ending in --apply.
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ascii.h"

namespace corvane {
namespace {

TEST(CommandTable, WordsAreDistinctLowerCaseAndBeginTheirUsageLine) {
  std::set<std::string> words;
  for (const CommandRow& row : CommandTable()) {
    const std::string word(row.word);
    SCOPED_TRACE(word);
    EXPECT_TRUE(words.insert(word).second) << "a second row for the word";
    EXPECT_EQ(AsciiLower(word), word);
    EXPECT_TRUE(row.usage == row.word || row.usage.starts_with(word + " ")) << row.usage;
    EXPECT_NE(row.handler, nullptr);
    EXPECT_EQ(row.previewable, row.usage.ends_with(" [--apply]")) << row.usage;
    EXPECT_EQ(FindCommandRow(AsciiLower(word)), &row);
  }
  EXPECT_EQ(FindCommandRow("SET-Record"), FindCommandRow("set-record"));
  EXPECT_EQ(FindCommandRow("set-records"), nullptr);
  EXPECT_EQ(FindCommandRow("--version"), nullptr);
}

}  // namespace
}  // namespace corvane
