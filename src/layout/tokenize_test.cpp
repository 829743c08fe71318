/*
 * Checks the token list that TParser::Tokenize builds from a text: kind, exact characters and
 * starting line of each token, with the closing tokEnd included. TokensOf runs the parser and
 * copies its tokens into Expected values, which the tests compare whole. The operator and the
 * printer below exist for those comparisons and their failure messages.
 */
#include <gtest/gtest.h>

#include "layout/parser.h"

namespace corvane {
namespace {

struct Expected {
  std::int32_t kind;
  std::string text;
  std::int32_t line;
};

// The tokens view text held by the parser, which dies on return, so the characters are copied into
// strings here.
std::vector<Expected> TokensOf(std::string_view text) {
  TRecordCatalog catalog(8);
  TParser parser(catalog);
  parser.Tokenize(std::string(text));
  std::vector<Expected> tokens;
  for (const TToken& t : parser.Tokens) tokens.push_back({t.Kind, std::string(t.Text), t.Line});
  return tokens;
}

// Has to stand in the namespace of Expected, where argument-dependent lookup finds it when vectors
// are compared.
bool operator==(const Expected& a, const Expected& b) {
  return a.kind == b.kind && a.text == b.text && a.line == b.line;
}

// googletest finds this by its name and prints a readable token instead of raw bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{" << e.kind << ", \"" << e.text << "\", line " << e.line << "}";
}

TEST(Tokenize, SplitsTheTextIntoKindsWithTheirLines) {
  struct Case {
    std::string text;
    std::vector<Expected> tokens;
  };
  // Pairs that could merge are the point here: 1..5 must not swallow the dots into a number, 0x10
  // splits after the 0, and a doubled quote gives two literals. An unclosed quote runs to the end
  // of the text.
  const Case cases[] = {
      {"", {{tokEnd, "", 1}}},
      {"1..5", {{tokNumber, "1", 1}, {tokSymbol, "..", 1}, {tokNumber, "5", 1}, {tokEnd, "", 1}}},
      {"System.Word",
       {{tokIdentifier, "System", 1},
        {tokSymbol, ".", 1},
        {tokIdentifier, "Word", 1},
        {tokEnd, "", 1}}},
      {"$1F 255 12AB 0x10",
       {{tokNumber, "$1F", 1},
        {tokNumber, "255", 1},
        {tokNumber, "12AB", 1},
        {tokNumber, "0", 1},
        {tokIdentifier, "x10", 1},
        {tokEnd, "", 1}}},
      {"_a1 B_2", {{tokIdentifier, "_a1", 1}, {tokIdentifier, "B_2", 1}, {tokEnd, "", 1}}},
      {"#13#$0A'x'",
       {{tokLiteral, "#13", 1}, {tokLiteral, "#$0A", 1}, {tokLiteral, "'x'", 1}, {tokEnd, "", 1}}},
      {"'it''s'", {{tokLiteral, "'it'", 1}, {tokLiteral, "'s'", 1}, {tokEnd, "", 1}}},
      {"'open\r\nend", {{tokLiteral, "'open\r\nend", 1}, {tokEnd, "", 2}}},
      {"A := B^;",
       {{tokIdentifier, "A", 1},
        {tokSymbol, ":", 1},
        {tokSymbol, "=", 1},
        {tokIdentifier, "B", 1},
        {tokSymbol, "^", 1},
        {tokSymbol, ";", 1},
        {tokEnd, "", 1}}},
      {"a\r\n\r\n  b\n", {{tokIdentifier, "a", 1}, {tokIdentifier, "b", 3}, {tokEnd, "", 4}}},
      {"\x7f\xe9", {{tokSymbol, "\x7f", 1}, {tokSymbol, "\xe9", 1}, {tokEnd, "", 1}}},
      {". ...", {{tokSymbol, ".", 1}, {tokSymbol, "..", 1}, {tokSymbol, ".", 1}, {tokEnd, "", 1}}},
      {std::string("a\0b", 3), {{tokIdentifier, "a", 1}, {tokIdentifier, "b", 1}, {tokEnd, "", 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TokensOf(c.text), c.tokens) << c.text;
  }
}

TEST(Tokenize, ATextOverSeveralLinesKeepsTheFilesLineNumbers) {
  const std::vector<Expected> tokens = TokensOf("'a\r\nb' C\r\nD");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1], (Expected{tokIdentifier, "C", 2}));
  EXPECT_EQ(tokens[2], (Expected{tokIdentifier, "D", 3}));
}

}  // namespace
}  // namespace corvane
