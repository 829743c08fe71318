#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

TEST(IsAbsoluteDirectoryText, WindowsWantsADriveOrAUncName) {
  if (!IsPathDelimiter('\\')) GTEST_SKIP() << "drive and UNC names are Windows paths";
  const std::pair<std::string, bool> cases[] = {
      {"C:\\data", true},       {"c:", true},   {"C:data", true},  {"\\\\server\\share", true},
      {"//server/share", true}, {"\\/x", true}, {"\\data", false}, {"/data", false},
      {"data", false},          {"", false},    {"C", false},
  };
  for (const auto& [text, absolute] : cases)
    EXPECT_EQ(IsAbsoluteDirectoryText(text), absolute) << text;
}

TEST(IsAbsoluteDirectoryText, PosixWantsALeadingSlash) {
  if (IsPathDelimiter('\\')) GTEST_SKIP() << "a leading slash is absolute on POSIX only";
  const std::pair<std::string, bool> cases[] = {
      {"/data", true}, {"/", true}, {"//server/share", true}, {"C:\\data", false}, {"c:", false},
      {"data", false}, {"", false}, {"\\\\server", false},
  };
  for (const auto& [text, absolute] : cases)
    EXPECT_EQ(IsAbsoluteDirectoryText(text), absolute) << text;
}

}  // namespace
}  // namespace corvane::platform
