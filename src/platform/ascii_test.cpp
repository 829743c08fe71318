#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace corvane {
namespace {

// Every byte from 0 to 32 goes from both ends, nothing else and nothing
// inside: DEL and bytes above 127 are text.
TEST(TrimBlanksAndControls, TakesBytesUpToTheBlankFromBothEndsOnly) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {" \t\r\nKey = a b\r\n", "Key = a b"},
      {"\0\x01\x1F value \x20"s, "value"},
      {"\x7Fx\x7F", "\x7Fx\x7F"},
      {"\x80\xFF ok \xA0", "\x80\xFF ok \xA0"},
      {"a\0b"s, "a\0b"s},
      {" \t \0 "s, ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : cases) {
    EXPECT_EQ(std::string(TrimBlanksAndControls(text)), trimmed) << DisplayText(text);
  }
}

// A set keyed without regard to case finds a name as written, in any ASCII
// case, and nothing that differs in another byte: "\xC9" is not "\xE9".
TEST(IgnoreAsciiCaseSet, FindsANameInAnyAsciiCaseOnly) {
  const std::unordered_set<std::string, IgnoreAsciiCaseHash, IgnoreAsciiCaseEqual> names = {
      "MaxMsgs", "Node[2].Address", "Caf\xC9"};
  for (const std::string_view name : {"maxmsgs", "MAXMSGS", "node[2].address", "Caf\xC9"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  for (const std::string_view name : {"MaxMsg", "MaxMsgs ", "Node[3].Address", "Caf\xE9"}) {
    EXPECT_FALSE(names.contains(name)) << name;
  }
}

}  // namespace
}  // namespace corvane
