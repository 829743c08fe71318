/*
 * Runs the text decoder over a table of in-memory byte inputs and then over real files in a
 * temporary directory. Every table row is checked twice: the split form against its expected lines
 * and joined length, and the one-string form against those same lines joined again. The file test
 * goes through LoadTextLines instead, so it covers what the table cannot: the size limit, which is
 * applied before decoding, and the error for a path that does not exist.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/tool_error.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace corvane::platform {
namespace {

using Lines = std::vector<std::string>;

Bytes Of(std::string_view text) { return BytesOf(text); }

TEST(DecodeTextLines, LineEndsMarksAndJoinedLength) {
  struct Case {
    const char* name;
    Bytes bytes;
    Lines lines;
    // The characters of all lines plus two for each line's CR LF. The mixed row has four
    // one-character lines, so 4 + 4 * 2 = 12, although its input is shorter.
    std::uint64_t joined_length;
  };
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"no final end", Of("ab"), {"ab"}, 4},
      {"CR LF", Of("ab\r\ncd\r\n"), {"ab", "cd"}, 8},
      {"LF", Of("ab\ncd\n"), {"ab", "cd"}, 8},
      {"CR", Of("ab\rcd\r"), {"ab", "cd"}, 8},
      {"mixed, last without end", Of("a\r\nb\nc\rd"), {"a", "b", "c", "d"}, 12},
      {"empty lines", Of("\r\n\n\r"), {"", "", ""}, 6},
      {"CR CR is two ends", Of("a\r\rb"), {"a", "", "b"}, 8},
      {"LF CR is two ends", Of("a\n\rb"), {"a", "", "b"}, 8},
      {"bytes without a mark stay",
       Of(std::string("\xE9\x00\xC3\xA9\t", 5)),
       {std::string("\xE9\x00\xC3\xA9\t", 5)},
       7},
      {"UTF-8 mark only", {0xEF, 0xBB, 0xBF}, {}, 0},
      {"UTF-8 mark dropped", Of("\xEF\xBB\xBF[Fields]\r\n"), {"[Fields]"}, 10},
      // U+00E9 is one byte; U+20AC and U+1F600 are beyond 8 bits.
      {"UTF-8 decoded", Of("\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"), {"\xE9??"}, 5},
      {"UTF-8 malformed byte",
       Of("\xEF\xBB\xBF"
          "a\xFF"
          "b"),
       {"a?b"},
       5},
      {"UTF-8 overlong CR is no line end",
       Of("\xEF\xBB\xBF"
          "a\xC0\x8D"
          "b"),
       {"a?b"},
       5},
      {"UTF-16 LE",
       {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 0xE9, 0, 0xAC, 0x20, 0x0A, 0},
       {"a", "\xE9?"},
       7},
      {"UTF-16 BE",
       {0xFE, 0xFF, 0, 'a', 0, 0x0D, 0, 0x0A, 0, 0xE9, 0x20, 0xAC, 0, 0x0D},
       {"a", "\xE9?"},
       7},
      {"UTF-16 LE surrogate pair is one character",
       {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 'x', 0},
       {"?x"},
       4},
      {"UTF-16 mark only", {0xFF, 0xFE}, {}, 0},
      {"a lone FF is a byte",
       {0xFF, 'a'},
       {"\xFF"
        "a"},
       4},
  };
  for (const Case& c : cases) {
    const TextLines text = DecodeTextLines(c.bytes);
    EXPECT_EQ(text.lines, c.lines) << c.name;
    EXPECT_EQ(text.joined_length, c.joined_length) << c.name;
    // The joined form, which keeps the bytes of text that needs no decoding
    // ("CR LF", a UTF-8 mark over ASCII), says the same.
    std::string joined;
    // The last line gets its CR LF even where the input has none, because JoinText must add it; a
    // row without lines expects an empty string.
    for (const std::string& line : c.lines) joined += line + "\r\n";
    EXPECT_EQ(JoinText(std::string(c.bytes.begin(), c.bytes.end())), joined) << c.name;
  }
}

TEST(LoadTextLines, ReadsTheFileOrReportsItsLength) {
  testing::TempDir dir;
  const std::string path = dir.File("text.txt");
  testing::WriteFileText(path, "one\r\ntwo\n");
  TextLines text = LoadTextLines(path, 100);
  EXPECT_EQ(text.lines, (Lines{"one", "two"}));
  EXPECT_EQ(text.joined_length, 10u);

  // Far too large for the limit: not decoded, but reported above it.
  testing::WriteFileText(path, std::string(1000, 'x'));
  // With a limit of 100, files above 4 * 100 + 4 = 404 bytes are turned away by size alone. These
  // 1000 bytes are, so the length reported is limit + 1 = 101, not the 1002 that decoding would
  // give.
  text = LoadTextLines(path, 100);
  EXPECT_TRUE(text.lines.empty());
  EXPECT_GT(text.joined_length, 100u);

  const std::string absent = dir.File("absent.txt");
  try {
    LoadTextLines(absent, 100);
    FAIL() << "a missing file was loaded";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to open file \"" + absent + "\": " + testing::MissingFileText());
  }
}

}  // namespace
}  // namespace corvane::platform
