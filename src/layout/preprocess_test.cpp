/*
 * Each test hands whole texts to Preprocess and compares the entire result, or the message of the
 * ToolError it throws, so stray blanks and lost line breaks fail as surely as wrong conditions.
 * The cases sit in tables of input and expectation, with the input as the failure label. Every
 * call builds its own state from the text and the symbols, so cases can be added or reordered
 * freely.
 */
#include "layout/preprocess.h"

#include <gtest/gtest.h>

#include "platform/tool_error.h"

namespace corvane {
namespace {

// The only symbol defined in these tests; X, Y, LINUX and CPU64 therefore count as undefined
// wherever a case names them.
const std::vector<std::string> kWindows = {"WINDOWS"};

// A comment leaves nothing but its LFs, and the blanks on both sides of it stay: "A { one\ntwo }
// B" gives "A ", one LF and " B".
TEST(Preprocess, RemovesCommentsAndKeepsEveryLineBreak) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"A // note\nB", "A \nB"},
      {"A // note", "A "},
      {"A (* one\ntwo\nthree *) B", "A \n\n B"},
      {"A (*) still open *) B", "A  B"},  // "(*)" does not close itself
      {"A (* x ** y *)B", "A B"},
      {"A { one\ntwo } B", "A \n B"},
      {"A { ( * } B", "A  B"},
      {"A {(* inner} B *) C", "A  B *) C"},  // comments do not nest
      {"A (* { *) B }", "A  B }"},           // a brace inside (* *) is no comment
      {"'it // is' x", "'it "},              // openers count inside quotes too
      {"x := '{'; y }z", "x := 'z"},
      {"A\r\nB\r\n", "A\r\nB\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Preprocess(c.text, kWindows), c.expected) << c.text;
  }
}

// In the longest nested case the count of false levels runs 1 at $IFDEF X, still 1 at $IFDEF
// WINDOWS, 2 at the inner $ELSE, 1 at its $ENDIF and 0 at the outer $ELSE, so only "e" is kept.
TEST(Preprocess, EvaluatesConditionsAgainstTheSymbols) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"{$IFDEF WINDOWS} A {$ELSE} B {$ENDIF}", " A "},
      {"{$IFNDEF windows} A {$ELSE} B {$ENDIF}", " B "},
      {"{$ifdef Windows}A{$endif}", "A"},
      {"{$IFDEF LINUX}A\nB{$ENDIF}C", "\nC"},  // inactive text keeps its line breaks
      // An inner true level stays inactive while the outer one is false.
      {"{$IFDEF X}a{$IFDEF WINDOWS}b{$ENDIF}c{$ENDIF}d", "d"},
      {"{$IFDEF X}a{$IFDEF WINDOWS}b{$ELSE}c{$ENDIF}{$ELSE}e{$ENDIF}", "e"},
      {"{$IFDEF WINDOWS}a{$ELSE}b{$ELSE}c{$ENDIF}", "ac"},  // ELSE twice flips back
      {"{$IFDEF WINDOWS CPU64}a{$ENDIF}", ""},              // the whole rest is the symbol
      {"{$IFDEF   WINDOWS  }a{$ENDIF}", "a"},
      {"{$IFDEF\tWINDOWS}a", "a"},  // no space: an unknown directive, ignored
      {"{ $IFDEF X}a", "a"},        // "$" must come first
      {"(*$IFDEF X*)a", "a"},       // never a directive in (* *)
      {"{$DEFINE X}{$IFDEF X}a{$ENDIF}", ""},
      {"{$MODE objfpc}{$H+}{$I+}{$UNDEF WINDOWS}a", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Preprocess(c.text, kWindows), c.expected) << c.text;
  }
}

TEST(Preprocess, ChecksPackingAndReplacesIncludes) {
  EXPECT_EQ(Preprocess("{$PACKRECORDS 1}x", kWindows), "x");
  EXPECT_EQ(Preprocess("{$IFDEF X}{$PACKRECORDS C}{$ENDIF}x", kWindows), "x");
  EXPECT_EQ(Preprocess("Build = {$I version.inc};", kWindows), "Build = ' ';");
  EXPECT_EQ(Preprocess("{$IFDEF X}{$I version.inc}{$ENDIF}", kWindows), "");
  EXPECT_EQ(Preprocess("{$I a\nb}c", kWindows), "' '\nc");
}

// "A (*)" fails because the search for the closer starts two characters after the opener, at ")".
// The packing argument is compared as text, which is why "01" is refused.
TEST(Preprocess, RefusesBrokenStructureWithoutLineNumbers) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"A (* open", "Unterminated comment in records.112."},
      {"A (*)", "Unterminated comment in records.112."},
      {"A { open", "Unterminated brace comment in records.112."},
      {"{$ELSE}", "Unbalanced $ELSE in records.112."},
      {"{$IFDEF X}{$ENDIF}{$ELSE}", "Unbalanced $ELSE in records.112."},
      {"{$ENDIF}", "Unbalanced $ENDIF in records.112."},
      {"{$PACKRECORDS C}", "Only {$PACKRECORDS 1} layouts are supported."},
      {"{$PACKRECORDS}", "Only {$PACKRECORDS 1} layouts are supported."},
      {"{$PACKRECORDS 01}", "Only {$PACKRECORDS 1} layouts are supported."},
      {"{$IFDEF WINDOWS}", "Unterminated $IFDEF in records.112."},
      {"{$IFNDEF X}{$IFDEF Y}{$ENDIF}", "Unterminated $IFDEF in records.112."},
      // Structure is checked in inactive text too.
      {"{$IFDEF X} (* open {$ENDIF}", "Unterminated comment in records.112."},
  };
  for (const Case& c : cases) {
    try {
      Preprocess(c.text, kWindows);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ToolError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

// All 50000 levels are false, so only the "b" after the last $ENDIF survives. Walking the open
// levels at each directive would take over a billion steps here. No time is asserted, so such a
// slowdown shows only in how long the test runs.
TEST(Preprocess, DeeplyNestedConditionsStayLinear) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "{$IFDEF X}";
  text += std::string(200000, 'a');
  for (int i = 0; i < 50000; ++i) text += "{$ENDIF}";
  EXPECT_EQ(Preprocess(text + "b", kWindows), "b");
}

}  // namespace
}  // namespace corvane
