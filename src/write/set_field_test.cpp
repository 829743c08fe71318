/*
 * Checks SetConfigFieldBytes on a 32-byte record with a three-field profile, without an
 * installation. The parameterized test compares the error text, empty on success, and for an
 * accepted Name value the whole resulting record. A separate test covers the field that ends on
 * the record's last byte, whose result WithName cannot describe.
 */
#include "write/set_field.h"

#include <gtest/gtest.h>

#include "platform/tool_error.h"

namespace corvane {
namespace {

// A small profile of its own, so that the edges of the record are near.
DataProfile SmallProfile() {
  DataProfile profile{"test", "", "", 32, 3, {}};
  profile.Fields[0] = {"Name", 2, 5};
  profile.Fields[1] = {"LastFits", 26, 5};  // its last byte is the record's last
  // 27 + 5 = 32 is one past the last index, 31, so even a one-character value is refused.
  profile.Fields[2] = {"PastEnd", 27, 5};
  return profile;
}

// A record whose Name has its length at byte 2 and its text and filler in bytes 3 to 7. The 0xEE
// elsewhere makes a write outside the field visible. `stored` may have at most five characters.
Bytes WithName(const std::string& stored, std::uint8_t filler) {
  Bytes config(32, 0xEE);
  config[2] = static_cast<std::uint8_t>(stored.size());
  for (std::size_t i = 0; i < 5; ++i) {
    config[3 + i] = i < stored.size() ? static_cast<std::uint8_t>(stored[i]) : filler;
  }
  return config;
}

struct SetCase {
  const char* field;
  std::string value;
  const char* message;  // "" when accepted
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.field << " = \"" << c.value << "\""; }

class SetFieldTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetFieldTest, SetsTheFieldOrRefusesWithoutChange) {
  const SetCase& c = GetParam();
  // The 'z' filler stands for stale bytes: "hi" passes only if the write leaves 2, 'h', 'i' and
  // three zeros.
  const Bytes config = WithName("ab", 'z');
  std::string message;
  Bytes updated;
  try {
    updated = SetConfigFieldBytes(config, SmallProfile(), c.field, c.value);
  } catch (const ToolError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, c.message) << c.field << " = " << c.value;
  if (message.empty() && std::string(c.field) != "LastFits") {
    EXPECT_EQ(updated, WithName(c.value, 0)) << c.value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetFieldTest,
    ::testing::Values(
        SetCase{"Name", "hello", ""}, SetCase{"name", "hi", ""}, SetCase{"NAME", "", ""},
        SetCase{"Name", "sixsix", "Value exceeds the native Pascal string capacity."},
        SetCase{"Other", "x", "Field is not in the public configuration allowlist."},
        SetCase{"Name", "a\tb",
                "Current string writes accept printable ASCII only; no code-page conversion "
                "is guessed."},
        SetCase{"Name", "\x7f",
                "Current string writes accept printable ASCII only; no code-page conversion "
                "is guessed."},
        SetCase{"Name", "caf\xe9",
                "Current string writes accept printable ASCII only; no code-page conversion "
                "is guessed."},
        SetCase{"Name", " ~ ", ""}, SetCase{"LastFits", "abcde", ""},
        SetCase{"PastEnd", "a", "Field lies outside the qualified record."},
        // Capacity and characters are judged before the place.
        SetCase{"PastEnd", "abcdef", "Value exceeds the native Pascal string capacity."}),
    [](const ::testing::TestParamInfo<SetCase>& param_info) {
      // The index keeps the names unique where a field occurs more than once. The value cannot be
      // part of a name, which takes only letters, digits and underscores.
      return std::string(param_info.param.field) + "_" + std::to_string(param_info.index);
    });

TEST(SetField, TheFieldAtTheRecordsEndFillsItsLastByte) {
  const Bytes updated = SetConfigFieldBytes(Bytes(32, 0xEE), SmallProfile(), "LastFits", "abcde");
  EXPECT_EQ(updated[26], 5);
  EXPECT_EQ(std::string(updated.begin() + 27, updated.end()), "abcde");
  EXPECT_EQ(Bytes(updated.begin(), updated.begin() + 26), Bytes(26, 0xEE));
}

}  // namespace
}  // namespace corvane
