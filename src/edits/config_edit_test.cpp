/*
 * Checks the configuration edit against literal offsets for several releases. A patterned record
 * is edited with one or two keys, then either compared whole with an expected copy or checked for
 * the stored number and for changes outside its range. The pattern makes a stray write visible.
 * Refusals are matched by message, which also tells a value out of range from a key the release
 * does not have.
 */
#include "edits/config_edit.h"

#include <gtest/gtest.h>

#include "support/edit_bytes.h"
#include "support/installation.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ByteRange;
using testing::Entries;
using testing::ErrorOf;
using testing::ExpectOnlyChanged;
using testing::GetUnsigned;

// A configuration record of the release with a pattern in every byte, so
// that a write outside the named field shows; the header stays valid.
Bytes Config(const std::string& release) {
  Bytes config(static_cast<std::size_t>(Profile(testing::ReleaseIndex(release)).RecordBytes));
  testing::FillPattern(config, 0, config.size());
  testing::PutString(config, 0, 8, Profile(testing::ReleaseIndex(release)).DataVersion);
  // The three code page bytes need a value the edit accepts as stored, which a pattern byte might
  // not be; 1 is valid for each of them.
  for (std::size_t offset : {1247u, 1450u, 2007u}) config[offset] = 1;
  return config;
}

// UnsecurePath lies at 4646 in A44 and at 746 in A47, so the offset has to come from the profile
// of the release. Other rows cover letter case, aliases, an empty value and strings that fill
// their capacity of 80 or 30.
TEST(EditPublicConfig, WritesProfileStringFields) {
  const struct {
    const char* release;
    const char* key;
    std::string value;
    std::size_t offset;
    std::size_t capacity;
  } cases[] = {
      {"A49", "SystemPath", "C:\\BBS", 17, 80},
      {"A49", "datapath", "D:\\BBS\\DATA", 98, 80},
      {"A49", "Python2Library", "C:\\Python27\\Lib", 422, 80},
      {"A49", "PYTHON3LIBRARY", "C:\\Python3\\Lib", 503, 80},
      {"A49", "Python3Lib", "", 503, 80},
      {"A49", "AttachPath", std::string(80, 'a'), 908, 80},
      {"A49", "BBSName", std::string(30, 'n'), 989, 30},
      {"A49", "BBSLocation", "Port Arden", 1020, 30},
      {"A49", "SysopName", "Mara Quill", 1051, 30},
      {"A44", "UnsecurePath", "C:\\BBS\\UNSECURE", 4646, 80},
      {"A44", "OutboundPath", "C:\\BBS\\OUT", 908, 80},
      {"A47", "UnsecurePath", "C:\\BBS\\UNSECURE", 746, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.release) + " " + c.key);
    const Bytes old = Config(c.release);
    const Bytes edited =
        EditPublicConfig(old, testing::ReleaseIndex(c.release), Entries({{c.key, c.value}}));
    Bytes expected = old;
    testing::PutString(expected, c.offset, c.capacity, c.value);
    EXPECT_EQ(edited, expected);
  }
}

// Both keys lead to the field at 422 and the later entry wins, so swapping the entries leaves
// "first" instead of "second".
TEST(EditPublicConfig, AliasAndNameWriteOneFieldInFileOrder) {
  const Bytes old = Config("A49");
  const ProfileIndex a49 = testing::ReleaseIndex("A49");
  Bytes expected = old;
  testing::PutString(expected, 422, 80, "second");
  EXPECT_EQ(
      EditPublicConfig(old, a49, Entries({{"Python2Library", "first"}, {"Python2Lib", "second"}})),
      expected);
  // `expected` still holds "second", so it goes through the same two writes, in the same order, as
  // the edited record.
  testing::PutString(expected, 422, 80, "first");
  EXPECT_EQ(
      EditPublicConfig(old, a49, Entries({{"Python2Lib", "second"}, {"Python2Library", "first"}})),
      expected);
}

// A leading $ marks hexadecimal, so $100 is stored as 256. The four file counts lie 35 bytes
// apart, from 4575 to 4680. Code page names have a number per field: UTF8 is 3 for AskCodePage but
// 1 for StartCodePage.
TEST(EditPublicConfig, WritesA49LogAndCodePageFields) {
  const struct {
    const char* key;
    const char* value;
    std::size_t offset;
    std::size_t width;
    std::uint64_t stored;
  } cases[] = {
      {"VISLogLevel", "3", 4573, 1, 3},
      {"vislogLevel", "1", 4573, 1, 1},
      {"VISLogRollType", "0", 4574, 1, 0},
      {"VISLogRollType", "2", 4574, 1, 2},
      {"VISLogFiles", "65535", 4575, 2, 65535},
      {"NodeLogFiles", "10", 4610, 2, 10},
      {"PollLogFiles", "$100", 4645, 2, 256},
      {"QWKLogFiles", "0", 4680, 2, 0},
      {"VISLogSize", "4294967295", 4577, 4, 4294967295u},
      {"VISLogSize", "1048576", 4577, 4, 1048576},
      {"VISLogCached", "TRUE", 4581, 1, 1},
      {"VISLogCached", "false", 4581, 1, 0},
      {"AskCodePage", "utf8", 2007, 1, 3},
      {"AskCodePage", "Detect", 2007, 1, 0},
      {"LocalCodePage", "CP437", 1247, 1, 0},
      {"StartCodePage", "Utf8", 1450, 1, 1},
  };
  const Bytes old = Config("A49");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const Bytes edited =
        EditPublicConfig(old, testing::ReleaseIndex("A49"), Entries({{c.key, c.value}}));
    EXPECT_EQ(GetUnsigned(edited, c.offset, c.width), c.stored);
    ExpectOnlyChanged(old, edited, {ByteRange{c.offset, c.width}});
  }
}

// The format starts 9 bytes into its block and takes a length byte plus 25 characters, 35 bytes in
// total, which is exactly the distance to the next block: 4573, 4608, 4643, 4678.
TEST(EditPublicConfig, WritesLogDateFormats) {
  const Bytes old = Config("A49");
  const struct {
    const char* key;
    std::size_t block;
  } cases[] = {{"VISLogDateFormat", 4573},
               {"NodeLogDateFormat", 4608},
               {"PollLogDateFormat", 4643},
               {"qwklogdateformat", 4678}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Bytes edited = EditPublicConfig(old, testing::ReleaseIndex("A49"),
                                          Entries({{c.key, "yyyy-mm-dd hh:nn:ss"}}));
    Bytes expected = old;
    testing::PutString(expected, c.block + 9, 25, "yyyy-mm-dd hh:nn:ss");
    EXPECT_EQ(edited, expected);
  }
}

TEST(EditPublicConfig, Refusals) {
  // The stored byte is checked before the new value is parsed, so even the valid name UTF8 is
  // refused on this record.
  Bytes stale_code_page = Config("A49");
  stale_code_page[1247] = 3;  // LocalCodePage knows only 0 and 1
  const char* const unqualified = "Unqualified public configuration field.";
  const char* const symbolic = "Use a symbolic codepage name, not an unqualified numeric enum.";
  const char* const range = "Numeric field is outside its native storage range.";
  // The range rows sit one step above each limit: 4 for a level of at most 3, 65536 for two bytes,
  // 4294967296 for four. $0 shows that the zero test looks at the number and not the text. Level,
  // cached, size and roll type are settable for VIS only, so their Node, QWK and Poll counterparts
  // count as unknown keys.
  const struct {
    const char* release;
    Bytes old;
    const char* key;
    std::string value;
    const char* message;
  } cases[] = {
      {"A49", Config("A49"), "BBSName", std::string(31, 'n'),
       "Value exceeds the native Pascal string capacity."},
      {"A49", Config("A49"), "SysopName", "Mara\x01",
       "Current writes accept printable ASCII only."},
      {"A49", Config("A49"), "VISLogLevel", "0", "Log level cannot be zero."},
      {"A49", Config("A49"), "VISLogLevel", "$0", "Log level cannot be zero."},
      {"A49", Config("A49"), "VISLogLevel", "4", range},
      {"A49", Config("A49"), "VISLogRollType", "3", range},
      {"A49", Config("A49"), "VISLogFiles", "65536", range},
      {"A49", Config("A49"), "VISLogSize", "4294967296", range},
      {"A49", Config("A49"), "VISLogSize", "big", "Invalid unsigned numeric field."},
      {"A49", Config("A49"), "VISLogCached", "1", "Boolean fields require true or false."},
      {"A49", Config("A49"), "VISLogDateFormat", std::string(26, 'd'),
       "Value exceeds the native Pascal string capacity."},
      {"A49", Config("A49"), "LocalCodePage", "Detect", symbolic},
      {"A49", Config("A49"), "AskCodePage", "2", symbolic},
      {"A49", stale_code_page, "LocalCodePage", "UTF8", "Unknown native codepage value."},
      {"A49", Config("A49"), "NodeLogLevel", "2", unqualified},
      {"A49", Config("A49"), "NodeLogCached", "true", unqualified},
      {"A49", Config("A49"), "QWKLogSize", "10", unqualified},
      {"A49", Config("A49"), "PollLogRollType", "1", unqualified},
      {"A49", Config("A49"), "DataVersion", "x", unqualified},
      {"A49", Config("A49"), "Python4Library", "x", unqualified},
      // Older releases have neither the log blocks nor the code pages.
      {"A48", Config("A48"), "VISLogLevel", "2", unqualified},
      {"A48", Config("A48"), "AskCodePage", "UTF8", unqualified},
      {"A47", Config("A47"), "VISLogFiles", "3", unqualified},
      {"A44", Config("A44"), "Python2Library", "C:\\Py", unqualified},
      {"A46", Config("A46"), "AttachPath", "C:\\Att", unqualified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.release) + " " + c.key + "=" + c.value);
    EXPECT_EQ(
        ErrorOf([&] {
          EditPublicConfig(c.old, testing::ReleaseIndex(c.release), Entries({{c.key, c.value}}));
        }),
        c.message);
  }
}

TEST(EditPublicConfig, ValuesAlreadyStoredChangeNothing) {
  // The stored bytes are what the request's texts encode to, 2 for the log level and 3 for UTF8 in
  // AskCodePage, so writing them again must give an equal record.
  Bytes old(8192, 0);
  testing::PutString(old, 0, 8, "1.12 A49");
  testing::PutString(old, 989, 30, "Harbour Light BBS");
  old[4573] = 2;
  old[2007] = 3;
  const Bytes edited = EditPublicConfig(
      old, testing::ReleaseIndex("A49"),
      Entries({{"BBSName", "Harbour Light BBS"}, {"VISLogLevel", "2"}, {"AskCodePage", "UTF8"}}));
  EXPECT_EQ(edited, old);
}

}  // namespace
}  // namespace corvane
