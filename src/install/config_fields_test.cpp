/*
 * Checks the field lookups, the codepage names and the reading of length-prefixed text on small
 * records built in memory. Refusals are compared by message, since ErrorOf turns a thrown error
 * into its text.
 */
#include "install/config_fields.h"

#include <gtest/gtest.h>

#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/installation.h"

namespace corvane {
namespace {

using testing::ErrorOf;

// Bytes after head are zero. The head must not be longer than size, because std::copy does not
// check the room.
Bytes Record(std::initializer_list<std::uint8_t> head, std::size_t size = 16) {
  Bytes bytes(size, 0);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

TEST(ReadProfileString, ShowsPrintableBytesAndEscapesTheRest) {
  Bytes config = Record({6, 'C', ':', '\\', 'b', 'b', 's'});
  EXPECT_EQ(ReadProfileString(config, {"p", 0, 10}), "C:\\bbs");
  // The length counts stored bytes, not shown characters: these four become thirteen, as each
  // escape takes four.
  config = Record({4, 'a', 0x09, 0xE9, 0x0D});
  EXPECT_EQ(ReadProfileString(config, {"p", 0, 10}), "a\\x09\\xE9\\x0D");
  // A zero length gives empty text even though a byte follows it.
  EXPECT_EQ(ReadProfileString(Record({0, 'x'}), {"p", 0, 10}), "");
}

TEST(ReadProfileString, RefusesBadLengthsAndPlaces) {
  // A length byte equal to the capacity is read whole; one more is refused.
  Bytes config(82, 'z');
  // Offset 0 and capacity 80 end at index 80 of 82 bytes, so the place is valid and only the
  // length byte decides.
  config[0] = 80;
  EXPECT_EQ(ReadProfileString(config, {"p", 0, 80}), std::string(80, 'z'));
  config[0] = 81;
  EXPECT_EQ(ErrorOf([&] {
              ReadProfileString(config, {"p", 0, 80});
            }),
            "Invalid Pascal short-string length.");
  // The field's last byte may be the record's last byte, not one further.
  config[0] = 3;
  // Index 81 is the last byte of the record. The result has 3 characters because the length byte,
  // not the capacity, sets how much is read.
  EXPECT_EQ(ReadProfileString(config, {"p", 0, 81}).size(), 3u);
  EXPECT_EQ(ErrorOf([&] {
              ReadProfileString(config, {"p", 0, 82});
            }),
            "Field lies outside the qualified record.");
  // A negative offset has to be refused before it is converted to an unsigned index.
  EXPECT_EQ(ErrorOf([&] {
              ReadProfileString(config, {"p", -1, 4});
            }),
            "Field lies outside the qualified record.");
}

TEST(CodePages, NamesAndParsing) {
  EXPECT_EQ(CodePageName("AskCodePage", 3), "UTF8");
  EXPECT_EQ(CodePageName("askcodepage", 0), "Detect");
  EXPECT_EQ(CodePageName("LocalCodePage", 1), "UTF8");
  // Value 3 is valid for AskCodePage only; the other fields stop at 1.
  EXPECT_EQ(ErrorOf([] { CodePageName("LocalCodePage", 3); }), "Unknown native codepage value.");
  EXPECT_EQ(ParseCodePageName("AskCodePage", "detect"), 0);
  EXPECT_EQ(ParseCodePageName("StartCodePage", "utf8"), 1);
  const char* const numeric = "Use a symbolic codepage name, not an unqualified numeric enum.";
  // "Detect" is a name in the AskCodePage table alone, so the field decides whether it parses.
  EXPECT_EQ(ErrorOf([] { ParseCodePageName("StartCodePage", "Detect"); }), numeric);
  // The number 2 would be a valid stored value here, but its digits are not accepted as text.
  EXPECT_EQ(ErrorOf([] { ParseCodePageName("AskCodePage", "2"); }), numeric);
}

TEST(A49Fields, FoundOnlyOnA49) {
  const ProfileIndex a49 = testing::ReleaseIndex("A49");
  const ProfileIndex a48 = testing::ReleaseIndex("A48");
  EXPECT_EQ(FindCodePageField(a49, "localcodepage"), 1247);
  EXPECT_EQ(FindCodePageField(a49, "StartCodePage"), 1450);
  EXPECT_EQ(FindCodePageField(a49, "AskCodePage"), 2007);
  EXPECT_FALSE(FindCodePageField(a48, "AskCodePage"));
  EXPECT_EQ(FindLogDateFormatField(a49, "QWKLogDateFormat")->Offset, 4678 + 9);
  EXPECT_EQ(FindLogDateFormatField(a49, "QWKLogDateFormat")->Size, 25);
  EXPECT_EQ(FindLogFilesField(a49, "nodelogfiles")->Offset, 4608 + 2);
  EXPECT_FALSE(FindLogFilesField(a48, "VISLogFiles"));
  // The block name matches but the suffix does not, so nothing is found.
  EXPECT_FALSE(FindLogFilesField(a49, "NodeLogLevel"));
}

}  // namespace
}  // namespace corvane
