/*
 * Checks the text form against a fixed value, then the form and variety of fresh GUIDs through
 * that same text.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane::platform {
namespace {

TEST(Guid, TextReadsTheFieldsInOrderInUpperCase) {
  Guid guid;
  // Several fields begin with a zero digit, so lost padding would show.
  guid.data1 = 0x0123ABCD;
  guid.data2 = 0x00EF;
  guid.data3 = 0x4A5B;
  const std::uint8_t tail[8] = {0x8C, 0x0D, 0x00, 0x11, 0x22, 0xFE, 0xDC, 0x09};
  for (int i = 0; i < 8; ++i) guid.data4[i] = tail[i];

  EXPECT_EQ(GuidText(guid), "0123ABCD-00EF-4A5B-8C0D-001122FEDC09");
}

TEST(Guid, FreshGuidsAreRandomVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::optional<Guid> guid = CreateGuid();
    ASSERT_TRUE(guid);
    const std::string text = GuidText(*guid);
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters. Index 19
    // opens the fourth, where variant bits 10 leave only 8, 9, A or B.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace corvane::platform
