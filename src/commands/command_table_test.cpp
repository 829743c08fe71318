// The command table's own rules, which dispatch, the usage text,
// corvane-preview and corvane-state rely on: distinct lower-case words, a
// write's usage line ending in --apply, block kinds that are writes taking
// their arguments and a request, in distinct places.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ascii.h"

namespace corvane {
namespace {

TEST(CommandTable, WordsAreDistinctLowerCaseAndBlockKindsAreWrites) {
  std::set<std::string> words;
  for (const CommandRow& row : CommandTable()) {
    const std::string word(row.word);
    SCOPED_TRACE(word);
    EXPECT_TRUE(words.insert(word).second) << "a second row for the word";
    EXPECT_EQ(AsciiLower(word), word);
    EXPECT_NE(row.handler, nullptr);
    // --apply is the write's flag, never an operand of its own.
    EXPECT_EQ(row.operands.find("--apply"), std::string_view::npos) << row.operands;
    // A block kind is a write whose plan is the command's own, request last.
    if (row.block.place != 0) {
      EXPECT_TRUE(row.writes);
      EXPECT_EQ(PlanCount(row), row.block.arguments.size() + 3);
    }
    EXPECT_EQ(FindCommandRow(AsciiLower(word)), &row);
  }
  std::set<int> places;
  for (const CommandRow* row : BlockKinds()) {
    EXPECT_TRUE(places.insert(row->block.place).second) << row->word;
  }
  EXPECT_EQ(FindCommandRow("SET-Record"), FindCommandRow("set-record"));
  EXPECT_EQ(FindCommandRow("set-records"), nullptr);
  EXPECT_EQ(FindCommandRow("--version"), nullptr);
}

}  // namespace
}  // namespace corvane
