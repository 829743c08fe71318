/*
 * Tests the record functions directly on byte images, without an installation or a command line.
 * Most cases start from the same three records and use offsets worked out from the 281-byte record
 * size. Edits are checked against the whole image, so a stray change in a neighbouring field or
 * record also fails. Refusals are compared by their exact message, which shows which check fired
 * first.
 */
#include "edits/archive_records.h"

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/edit_bytes.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ArchiveFixture;
using testing::ByteRange;
using testing::Entries;
using testing::ErrorOf;
using testing::ExpectOnlyChanged;

Bytes Archive(const ArchiveFixture& fixture) { return testing::ArchiveRecord(fixture); }

// ZIP for Windows, zip for All, RAR for Linux.
Bytes ThreeArchives() {
  // The records start at 0, 281 and 562. The tests below add a field offset to one of these, as in
  // 562 + 33 for the extension of the third.
  return testing::Concatenate(
      {Archive({.os_type = 0,
                .description = "Zip archive",
                .extension = "ZIP",
                .pack = "zip -q",
                .unpack = "unzip -o",
                .view = "unzip -l"}),
       Archive({.os_type = 3, .active = false, .description = "Zip anywhere", .extension = "zip"}),
       Archive({.os_type = 1, .description = "RAR", .extension = "RAR"})});
}

TEST(NormalizeArchiveExtension, UpperCasesLettersAndDigits) {
  EXPECT_EQ(NormalizeArchiveExtension("zip"), "ZIP");
  EXPECT_EQ(NormalizeArchiveExtension("7z"), "7Z");
  EXPECT_EQ(NormalizeArchiveExtension("Lzh1"), "LZH1");
  EXPECT_EQ(NormalizeArchiveExtension("a"), "A");
  const char* const length = "Archive extensions have one to four characters.";
  const char* const letters = "Archive extensions accept letters and digits only.";
  // An empty text and texts of five or more bytes get the length message. The others are short
  // enough and fail on a character; "\xC4" is a single byte, so it too passes the length test
  // first.
  const struct {
    const char* text;
    const char* message;
  } refusals[] = {{"", length},     {"tar.gz", length}, {"ZIPPY", length}, {"t.z", letters},
                  {"a b", letters}, {"\xC4", letters},  {"-z", letters},   {"_", letters}};
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorOf([&] { NormalizeArchiveExtension(c.text); }), c.message);
  }
}

TEST(ParseOSType, NamesInAnyCase) {
  const struct {
    const char* text;
    std::uint8_t type;
  } cases[] = {{"Windows", 0}, {"linux", 1}, {"MACOS", 2}, {"all", 3}};
  for (const auto& c : cases) EXPECT_EQ(ParseOSType(c.text), c.type) << c.text;
  // A prefix, a number and a name with a trailing space are refused, so the text is neither
  // trimmed nor completed.
  for (const char* text : {"Unix", "", "Win", "0", "All "}) {
    EXPECT_EQ(ErrorOf([&] { ParseOSType(text); }), "Use OSType Windows, Linux, macOS or All.")
        << text;
  }
}

// The expected values are byte offsets, not record numbers. A result of 0 is a real match at the
// first record, which the optional keeps apart from no match.
TEST(FindArchiveRecord, MatchesTypeExactlyAndExtensionInAnyCase) {
  const Bytes bytes = ThreeArchives();
  EXPECT_EQ(FindArchiveRecord(bytes, "ZIP", 0), 0u);
  EXPECT_EQ(FindArchiveRecord(bytes, "ZIP", 3), 281u);  // stored as zip
  EXPECT_EQ(FindArchiveRecord(bytes, "RAR", 1), 562u);
  EXPECT_FALSE(FindArchiveRecord(bytes, "RAR", 3));  // All is not a wildcard
  EXPECT_FALSE(FindArchiveRecord(bytes, "ZIP", 2));
  EXPECT_FALSE(FindArchiveRecord(bytes, "ARJ", 0));
  EXPECT_FALSE(FindArchiveRecord({}, "ZIP", 0));
}

TEST(FindArchiveRecord, Refusals) {
  // Adds a fourth record with the type of the third and the same extension in lower case, so the
  // key occurs twice.
  Bytes twice =
      testing::Concatenate({ThreeArchives(), Archive({.os_type = 1, .extension = "rar"})});
  EXPECT_EQ(ErrorOf([&] { FindArchiveRecord(twice, "RAR", 1); }),
            "Ambiguous native archive record.");
  // One byte short of a whole record.
  EXPECT_EQ(ErrorOf([&] { FindArchiveRecord(Bytes(280, 0), "ZIP", 0); }),
            "Unknown archive record size.");
  Bytes long_ext = ThreeArchives();
  // Position 562 + 33 holds the length byte of the third record's extension. A length of 5 exceeds
  // the capacity of 4, so reading the string fails.
  long_ext[562 + 33] = 5;
  EXPECT_EQ(ErrorOf([&] { FindArchiveRecord(long_ext, "RAR", 1); }),
            "Invalid native string length.");
  // Records of other types are not read at all.
  EXPECT_EQ(FindArchiveRecord(long_ext, "ZIP", 0), 0u);
}

TEST(PrintArchiveRecord, NineLinesWithDisplayText) {
  Bytes bytes = ThreeArchives();
  // Offset 2 is the description. The tab and the byte 0xE9 must be printed as \x09 and \xE9, while
  // the backslash stays single.
  testing::PutString(bytes, 281 + 2, 30, "Tab\there \\ and \xE9");
  StringOutput out;
  PrintArchiveRecord(bytes, 281, out);
  EXPECT_EQ(out.Text(),
            testing::Lines({"Found=true", "Record=2", "OSType=All", "Extension=zip", "Active=false",
                            "Description=Tab\\x09here \\ and \\xE9", "Pack=", "Unpack=", "View="}));
  StringOutput first;
  // The same function on the first record, where every text field is filled; the record above has
  // empty commands, which still get their lines.
  PrintArchiveRecord(bytes, 0, first);
  EXPECT_EQ(first.Text(), testing::Lines({"Found=true", "Record=1", "OSType=Windows",
                                          "Extension=ZIP", "Active=true", "Description=Zip archive",
                                          "Pack=zip -q", "Unpack=unzip -o", "View=unzip -l"}));
}

TEST(ApplyArchiveRequest, ChangesAnExistingRecordInPlace) {
  const Bytes old = ThreeArchives();
  Bytes bytes = old;
  // Keys and the boolean value are given in mixed case and out of layout order, and an empty value
  // clears the description.
  ApplyArchiveRequest(bytes, "ZIP", 3,
                      Entries({{"active", "TRUE"}, {"View", "unzip -v"}, {"Description", ""}}));
  Bytes expected = old;
  // These three fields of the second record are the whole change; the extension stays "zip"
  // although the lookup used "ZIP".
  expected[281 + 1] = 1;
  testing::PutString(expected, 281 + 200, 80, "unzip -v");
  testing::PutString(expected, 281 + 2, 30, "");
  EXPECT_EQ(bytes, expected);
}

// The three old records must come through unchanged, and the fields that the request leaves out,
// Pack and View, must be empty in the new one.
TEST(ApplyArchiveRequest, AppendsANewRecordAfterTheLast) {
  const Bytes old = ThreeArchives();
  Bytes bytes = old;
  ApplyArchiveRequest(
      bytes, "ZIP", 2,
      Entries({{"Description", "Zip for macOS"}, {"Active", "false"}, {"Unpack", "ditto -x -k"}}));
  Bytes expected = testing::Concatenate({old, Archive({.os_type = 2,
                                                       .active = false,
                                                       .description = "Zip for macOS",
                                                       .extension = "ZIP",
                                                       .unpack = "ditto -x -k"})});
  EXPECT_EQ(bytes, expected);

  // With no records at all the new one starts at offset 0.
  Bytes empty;
  ApplyArchiveRequest(empty, "7Z", 3, Entries({{"Active", "true"}, {"Description", "7-Zip"}}));
  EXPECT_EQ(empty, Archive({.os_type = 3, .description = "7-Zip", .extension = "7Z"}));
}

TEST(ApplyArchiveRequest, Refusals) {
  Bytes old = ThreeArchives();
  old[562 + 1] = 2;  // RAR for Linux holds an active byte that is no boolean
  const char* const needs = "A new archive record needs Active and Description.";
  // The label names the case in a failure message, since several cases share the same expected
  // text. Values one past a capacity, 31 and 81 characters, are refused and not cut short.
  const struct {
    const char* label;
    const char* ext;
    std::uint8_t type;
    EntryList request;
    const char* message;
  } cases[] = {
      {"new with Pack only", "ARJ", 0, Entries({{"Pack", "arj a"}}), needs},
      {"new without Description", "ARJ", 0, Entries({{"Active", "true"}}), needs},
      {"new without Active", "ARJ", 0, Entries({{"Description", "ARJ"}}), needs},
      {"bad active byte", "RAR", 1, Entries({{"Description", "RAR"}}),
       "Invalid native archive Active value."},
      {"unknown key", "ZIP", 0, Entries({{"Extension", "ZAP"}}),
       "Unqualified native archive field."},
      {"unknown key OSType", "ZIP", 0, Entries({{"OSType", "Linux"}}),
       "Unqualified native archive field."},
      {"active 1", "ZIP", 0, Entries({{"Active", "1"}}), "Boolean fields require true or false."},
      {"description 31", "ZIP", 0, Entries({{"Description", std::string(31, 'd')}}),
       "Value exceeds the native Pascal string capacity."},
      {"pack 81", "ZIP", 0, Entries({{"Pack", std::string(81, 'p')}}),
       "Value exceeds the native Pascal string capacity."},
      {"view not printable", "ZIP", 0, Entries({{"View", "less\r"}}),
       "Current writes accept printable ASCII only."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case edits a new copy, because a refused request may already have changed some of the
    // bytes.
    Bytes bytes = old;
    EXPECT_EQ(ErrorOf([&] { ApplyArchiveRequest(bytes, c.ext, c.type, c.request); }), c.message);
  }
  // 282 bytes is one more than a record. The request also lacks a description, but the size is
  // reported because the lookup runs before the test for missing fields.
  Bytes odd(282, 0);
  EXPECT_EQ(ErrorOf([&] {
              ApplyArchiveRequest(odd, "ZIP", 0, Entries({{"Active", "true"}}));
            }),
            "Unknown archive record size.");
}

// Values of exactly 30 and 80 characters must be accepted, the other side of the limits tested
// above.
TEST(ApplyArchiveRequest, CapacitiesAreInclusive) {
  const Bytes old = ThreeArchives();
  Bytes bytes = old;
  ApplyArchiveRequest(
      bytes, "RAR", 1,
      Entries({{"Description", std::string(30, 'd')}, {"Pack", std::string(80, 'p')}}));
  // Each range is the length byte plus the full capacity: 1 + 30 = 31 and 1 + 80 = 81. They end
  // right before the extension at 33 and Unpack at 119, so one byte too many would be noticed.
  ExpectOnlyChanged(old, bytes, {ByteRange{562 + 2, 31}, ByteRange{562 + 38, 81}});
  // The first byte of each field holds the length of its text.
  EXPECT_EQ(bytes[562 + 2], 30);
  EXPECT_EQ(bytes[562 + 38], 80);
}

}  // namespace
}  // namespace corvane
