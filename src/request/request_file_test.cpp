/*
 * Checks both request parsers through files written to a temporary directory, comparing the
 * entries and the error message with what is expected. ErrorOf gives a refusal's message, or an
 * empty string when nothing was raised, so accepted and refused texts can share one table. Two
 * tables cover the syntax of the two request forms. The remaining tests cover what the forms share
 * by way of loading: the size limit, the decoding chosen by a byte-order mark, and a file that
 * cannot be opened.
 */
#include "request/request_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;
using Texts = std::vector<std::string>;

using testing::ErrorOf;

// Texts come out in list order in the form key=value, so one comparison checks order, trimming and
// splitting together.
Texts TextsOf(const EntryList& list) {
  Texts texts;
  for (std::size_t i = 0; i < list.Size(); ++i) texts.push_back(list.Text(i));
  return texts;
}

// The tables fill this by position: match, fields, options, then error, which stays empty for a
// parse that succeeds.
struct SectionResult {
  Texts match, fields, options;
  std::string error;
};

SectionResult ParseSections(const std::string& path) {
  EntryList match, fields, options;
  SectionResult result;
  // The lists live outside the lambda, so entries appended before a refusal can still be read
  // below.
  result.error = ErrorOf([&] { ParseSectionRequest(path, match, fields, options); });
  result.match = TextsOf(match);
  result.fields = TextsOf(fields);
  result.options = TextsOf(options);
  return result;
}

// The text's characters as UTF-16 code units, after a byte-order mark.
Bytes Utf16WithMark(std::string_view text, bool big_endian) {
  Bytes bytes = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char c : text) {
    // Each char becomes one unit with a zero high byte, so the text can hold characters up to
    // U+00FF only. "\xE9" is written as E9 00 in little-endian order and as 00 E9 in big-endian
    // order.
    const auto unit = static_cast<unsigned char>(c);
    if (big_endian) bytes.push_back(0);
    bytes.push_back(unit);
    if (!big_endian) bytes.push_back(0);
  }
  return bytes;
}

// Covers the form with one section. Keys collide after trimming and without regard to case, as
// "Key" and " KEY " do. CR, LF and CR LF all end a line, and the empty lines that mixed ends
// produce are dropped.
TEST(ParseFieldsRequest, EntriesAndRefusals) {
  struct Case {
    std::string text;
    Texts entries;
    std::string error;
  };
  const std::string kExpected = "Expected one Fields section with key=value entries.";
  const std::string kNoFields = "Request has no fields.";
  const Case cases[] = {
      {"[Fields]\r\nName=Velkor\r\nPort=23\r\n", {"Name=Velkor", "Port=23"}, ""},
      {"[fields]\nB=2\nA=1\nC=3", {"B=2", "A=1", "C=3"}, ""},
      {"[FIELDS]\rA=1\r", {"A=1"}, ""},
      {"  [Fields]\t\r\n", {}, kNoFields},
      // Blanks around key and value go; inner ones and a ";" in a value stay.
      {"[Fields]\r\n  Long Key  =  some value ; kept \r\n", {"Long Key=some value ; kept"}, ""},
      {"\t[Fields]\t\r\n\x01Key\t=\tv\x1F\r\n", {"Key=v"}, ""},
      {"[Fields]\r\nA==b\r\nB = = c\r\nC=\r\nD =\r\n", {"A==b", "B== c", "C=", "D="}, ""},
      {"[Fields]\r\nA;=1\r\nPath=C:\\bbs\\\xE9\r\n", {"A;=1", "Path=C:\\bbs\\\xE9"}, ""},
      {"; head\r\n[Fields]\r\n# note\r\n  ;A=1\r\n\r\n   \r\nB=2\r\n", {"B=2"}, ""},
      {"[Fields]\r\n[Fields]=x\r\n", {"[Fields]=x"}, ""},
      {"[Fields]\r\nA=1\n\nB=2\r\rC=3\n\r", {"A=1", "B=2", "C=3"}, ""},
      // Headers.
      {"[ Fields ]\r\nA=1\r\n", {}, kExpected},
      {"[Fields ]\r\nA=1\r\n", {}, kExpected},
      {"[Fields]\r\nA=1\r\n[Other]\r\n", {}, kExpected},
      {"[Fields]\r\nA=1\r\n[Fields]\r\n", {}, "Duplicate request section."},
      {"[Fields]\r\n[fields]\r\n", {}, "Duplicate request section."},
      // Entries.
      {"A=1\r\n[Fields]\r\n", {}, kExpected},
      {"[Fields]=x\r\n", {}, kExpected},
      {"[Fields]\r\nA\r\n", {}, kExpected},
      {"[Fields]\r\n=1\r\n", {}, kExpected},
      {"[Fields]\r\n  =1\r\n", {}, kExpected},
      {"[Fields]\r\nA=1\r\na=2\r\n", {}, "Duplicate request field."},
      {"[Fields]\r\nKey=1\r\n KEY =2\r\n", {}, "Duplicate request field."},
      // Nothing to write.
      {"", {}, kNoFields},
      {"; only\r\n# comments\r\n\r\n \t \r\n", {}, kNoFields},
      {"[Fields]\r\n; c\r\n", {}, kNoFields},
  };
  TempDir dir;
  const std::string path = dir.File("request.ini");
  for (const Case& c : cases) {
    testing::WriteFileText(path, c.text);
    EntryList list;
    // A refusal skips the assignment and leaves list empty, which is why the refused cases expect
    // no entries.
    const std::string error = ErrorOf([&] { list = ParseFieldsRequest(path); });
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(TextsOf(list), c.entries) << c.text;
  }
}

// Unlike the single-section table, a refused case here may expect entries, because the parser
// appends to the caller's lists as it reads.
TEST(ParseSectionRequest, EntriesAndRefusals) {
  struct Case {
    std::string text;
    SectionResult expected;
  };
  const std::string kSections = "Use the sections Match, Fields and Options.";
  const std::string kExpected = "Expected key=value entries inside a section.";
  const std::string kNoFields = "Request has no Fields section entries.";
  // A bracket alone makes no header: "[x=1" is an entry with key "[x", while "[x" is neither
  // header nor entry and is refused. The duplicate message names the key as the later line spells
  // it, "KEY" rather than "Key".
  const Case cases[] = {
      {"[Match]\r\nName=BBS\r\n[Fields]\r\nPort = 23\r\n[Options]\r\nAll=true\r\n",
       {{"Name=BBS"}, {"Port=23"}, {"All=true"}, ""}},
      {"[FIELDS]\nb=2\n[match]\na=1\n", {{"a=1"}, {"b=2"}, {}, ""}},
      {"[Fields]\r\nA=1\r\n[Match]\r\nA=2\r\n", {{"A=2"}, {"A=1"}, {}, ""}},
      {"[Fields]\r\nA==b\r\nB=\r\n[x=1\r\n", {{}, {"A==b", "B=", "[x=1"}, {}, ""}},
      {"# c\r\n[Fields]\r\n ; c\r\n\r\nA = 1 ;x\r\n", {{}, {"A=1 ;x"}, {}, ""}},
      // Headers.
      {"[Match]\r\nA=1\r\n[match]\r\n", {{"A=1"}, {}, {}, "Duplicate request section."}},
      {"[Fields]\r\nA=1\r\n[Other]\r\n", {{}, {"A=1"}, {}, kSections}},
      {"[]\r\n", {{}, {}, {}, kSections}},
      {"[ fields ]\r\nA=1\r\n", {{}, {}, {}, kSections}},
      {"[Fields ]\r\nA=1\r\n", {{}, {}, {}, kSections}},
      // Entries.
      {"A=1\r\n[Fields]\r\n", {{}, {}, {}, kExpected}},
      {"[Fields]=1\r\n", {{}, {}, {}, kExpected}},
      {"[Fields]\r\nA\r\n", {{}, {}, {}, kExpected}},
      {"[Fields]\r\n[x\r\n", {{}, {}, {}, kExpected}},
      {"[Fields]\r\n=1\r\n", {{}, {}, {}, kExpected}},
      {"[Fields]\r\nKey=1\r\n  KEY  =2\r\n", {{}, {"Key=1"}, {}, "Duplicate request key KEY."}},
      // The lists keep what came before the failing line.
      {"[Match]\r\nA=1\r\n[Fields]\r\nB=2\r\nC\r\n", {{"A=1"}, {"B=2"}, {}, kExpected}},
      // Nothing to write.
      {"[Match]\r\nA=1\r\n[Options]\r\nB=2\r\n", {{"A=1"}, {}, {"B=2"}, kNoFields}},
      {"[Fields]\r\n", {{}, {}, {}, kNoFields}},
      {"", {{}, {}, {}, kNoFields}},
      {"; only\r\n\r\n# comments\r\n", {{}, {}, {}, kNoFields}},
  };
  TempDir dir;
  const std::string path = dir.File("request.ini");
  for (const Case& c : cases) {
    testing::WriteFileText(path, c.text);
    // ParseSections starts with new lists, so nothing from an earlier case can leak into this one.
    const SectionResult result = ParseSections(path);
    EXPECT_EQ(result.error, c.expected.error) << c.text;
    EXPECT_EQ(result.match, c.expected.match) << c.text;
    EXPECT_EQ(result.fields, c.expected.fields) << c.text;
    EXPECT_EQ(result.options, c.expected.options) << c.text;
  }
}

// A request whose text, counted with CR LF after every line, is `joined`
// characters, written with `line_end` after each line (none after the last
// when `final_end` is false).
std::string RequestOfLength(std::size_t joined, const std::string& line_end, bool final_end) {
  const std::string header = "[Fields]";
  // The header counts 8 + 2 and "Pad=" with its line end 4 + 2, so 65536 leaves 65520 times "x". A
  // joined below 16 would wrap the unsigned subtraction.
  const std::string pad = "Pad=" + std::string(joined - (header.size() + 2) - (4 + 2), 'x');
  return header + line_end + pad + (final_end ? line_end : "");
}

// Tests both sides of the limit for each line end. With LF, the text counted as 65537 takes only
// 65535 bytes on disk and must still be refused, which a plain count of bytes would miss.
TEST(RequestFiles, TextOfAtMost65536CharactersCountedWithCrLfAfterEveryLine) {
  struct Style {
    const char* name;
    std::string line_end;
    bool final_end;
  };
  const Style styles[] = {
      {"CR LF", "\r\n", true},
      {"LF", "\n", true},
      {"CR", "\r", true},
      {"CR LF, no final end", "\r\n", false},
      {"LF, no final end", "\n", false},
  };
  TempDir dir;
  const std::string path = dir.File("request.ini");
  for (const Style& style : styles) {
    testing::WriteFileText(path, RequestOfLength(65536, style.line_end, style.final_end));
    // The 16 is the fixed part of RequestOfLength. Comparing the whole value shows that a text
    // exactly at the limit arrives uncut.
    const std::string pad = "Pad=" + std::string(65536 - 16, 'x');
    EntryList list;
    EXPECT_EQ(ErrorOf([&] { list = ParseFieldsRequest(path); }), "") << style.name;
    EXPECT_EQ(TextsOf(list), Texts{pad}) << style.name;
    EXPECT_EQ(ParseSections(path).fields, Texts{pad}) << style.name;

    // One more "x" is enough to pass the limit, even where the final line end is absent.
    testing::WriteFileText(path, RequestOfLength(65537, style.line_end, style.final_end));
    EXPECT_EQ(ErrorOf([&] { ParseFieldsRequest(path); }), "Request is too large.") << style.name;
    EXPECT_EQ(ParseSections(path).error, "Request is too large.") << style.name;
  }
}

// At the limit, the UTF-16 file takes 2 + 131072 bytes, so a bound on bytes would refuse it. The
// accepted text is little-endian and the refused one big-endian.
TEST(RequestFiles, LimitCountsCharactersNotBytes) {
  TempDir dir;
  const std::string path = dir.File("request.ini");
  // Two bytes a character: 65,536 characters pass although the file is twice as large.
  testing::WriteFileBytes(path, Utf16WithMark(RequestOfLength(65536, "\r\n", true), false));
  EXPECT_EQ(ErrorOf([&] { ParseFieldsRequest(path); }), "");
  testing::WriteFileBytes(path, Utf16WithMark(RequestOfLength(65537, "\r\n", true), true));
  EXPECT_EQ(ErrorOf([&] { ParseFieldsRequest(path); }), "Request is too large.");
  // Far beyond the limit: refused the same way.
  testing::WriteFileText(path, "[Fields]\r\nPad=" + std::string(1 << 20, 'x') + "\r\n");
  // A text sixteen times the limit must give the same message as one a single character over.
  EXPECT_EQ(ErrorOf([&] { ParseFieldsRequest(path); }), "Request is too large.");
  EXPECT_EQ(ParseSections(path).error, "Request is too large.");
}

TEST(RequestFiles, ByteOrderMarksSelectTheDecoding) {
  const std::string fields = "[Fields]\r\nName = Caf\xE9\r\n; c\r\nPath=C:\\bbs\r\n";
  const std::string sections = "[Match]\r\nName=Caf\xE9\r\n[Fields]\r\nPort=23\r\n";
  TempDir dir;
  const std::string path = dir.File("request.ini");
  testing::WriteFileText(path, fields);
  const Texts fields_twin = TextsOf(ParseFieldsRequest(path));
  // ASSERT, because the UTF-16 results below are compared with this one; a wrong reference would
  // make them meaningless.
  ASSERT_EQ(fields_twin, (Texts{"Name=Caf\xE9", "Path=C:\\bbs"}));
  testing::WriteFileText(path, sections);
  const SectionResult sections_twin = ParseSections(path);
  ASSERT_EQ(sections_twin.error, "");

  // The same characters in either byte order must give the entries of the unmarked file, with
  // "\xE9" back as a single byte.
  for (bool big_endian : {false, true}) {
    testing::WriteFileBytes(path, Utf16WithMark(fields, big_endian));
    EXPECT_EQ(TextsOf(ParseFieldsRequest(path)), fields_twin) << big_endian;
    testing::WriteFileBytes(path, Utf16WithMark(sections, big_endian));
    const SectionResult result = ParseSections(path);
    EXPECT_EQ(result.error, "") << big_endian;
    EXPECT_EQ(result.match, sections_twin.match) << big_endian;
    EXPECT_EQ(result.fields, sections_twin.fields) << big_endian;
  }

  // A UTF-8 mark before the header is dropped and selects UTF-8 decoding;
  // without a mark the bytes stay as they are.
  testing::WriteFileText(path, "\xEF\xBB\xBF[Fields]\r\nName=Caf\xC3\xA9\r\n");
  // C3 A9 is UTF-8 for U+00E9, which the entry holds as the one byte E9.
  EXPECT_EQ(TextsOf(ParseFieldsRequest(path)), Texts{"Name=Caf\xE9"});
  testing::WriteFileText(path, "\xEF\xBB\xBF[Fields]\r\nName=x\r\n");
  // Had the mark stayed on the first line, "[Fields]" would not be recognised as a header and the
  // request would be refused.
  EXPECT_EQ(ParseSections(path).fields, Texts{"Name=x"});
  testing::WriteFileText(path, "[Fields]\r\nName=Caf\xC3\xA9\r\n");
  EXPECT_EQ(TextsOf(ParseFieldsRequest(path)), Texts{"Name=Caf\xC3\xA9"});
}

// The file is never created. Both parsers load before they parse, so the same message must come
// from each.
TEST(RequestFiles, MissingFileGivesTheOpenFailureMessage) {
  TempDir dir;
  const std::string path = dir.File("absent.ini");
  const std::string expected =
      "Unable to open file \"" + path + "\": " + testing::MissingFileText();
  EXPECT_EQ(ErrorOf([&] { ParseFieldsRequest(path); }), expected);
  EXPECT_EQ(ParseSections(path).error, expected);
}

}  // namespace
}  // namespace corvane
