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

// A large text is checked in pieces side by side; a CR LF across the place
// where two pieces meet (whether a machine cuts the text in two, three or
// four) keeps the text as it is, and a lone LF or CR there is a line end
// that the join writes as CR LF, as anywhere else.
// The text with its bytes from `from` to `to` made letters, and the CR or
// LF that one of them paired with too, so that every line still ends CR LF.
std::string WithLetters(std::string text, std::size_t from, std::size_t to) {
  if (text[to] == '\n') ++to;
  if (text[from - 1] == '\r') --from;
  for (std::size_t i = from; i < to; ++i) text[i] = 'q';
  return text;
}

TEST(JoinText, ALargeTextCheckedInPiecesKeepsOrJoinsAsAWholeOne) {
  std::string text;
  while (text.size() < (std::size_t{17} << 20)) text += "Name=line of a large text\r\n";
  const std::size_t size = text.size();
  for (const std::size_t at : {size / 4, size / 3, size / 2, size / 3 * 2, size / 4 * 3}) {
    for (std::size_t cut = at - 1; cut <= at + 1; ++cut) {
      SCOPED_TRACE(cut);
      const std::string plain = WithLetters(text, cut - 3, cut + 3);
      std::string crossing = plain;
      crossing.replace(cut - 1, 2, "\r\n");  // CR LF at cut - 1 and cut
      // (Compared whole, not printed: a text of 17 MiB.)
      EXPECT_TRUE(JoinText(crossing) == crossing);
      for (const char* lone : {"\n", "\r"}) {
        std::string alone = plain;
        alone.replace(cut, 1, lone);
        std::string joined = plain;
        joined.replace(cut, 1, "\r\n");
        EXPECT_TRUE(JoinText(alone) == joined) << "a lone " << (lone[0] == '\r' ? "CR" : "LF");
      }
    }
  }
}

}  // namespace
}  // namespace corvane::platform
