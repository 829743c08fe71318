/*
 * Checks the splitting, joining and absolute-path rules on either platform from one source. The
 * expected values are built with JoinPath or chosen by asking IsPathDelimiter about a backslash,
 * so no conditional compilation is needed. The two tests of absolute directories exclude each
 * other: on each system one runs and the other is skipped.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

TEST(PathParts, SplitAtTheLastDelimiter) {
  // Joining an empty name leaves a delimiter at the end, "bbs/data/" on POSIX, so a file name can
  // be appended directly.
  const std::string data = JoinPath(JoinPath("bbs", "data"), "");
  EXPECT_EQ(FileNameOf(data + "servers.dat"), "servers.dat");
  EXPECT_EQ(DirectoryOf(data + "servers.dat"), JoinPath("bbs", "data"));
  EXPECT_EQ(FileNameOf("velkor.dat"), "velkor.dat");
  EXPECT_EQ(DirectoryOf("velkor.dat"), "");
  EXPECT_EQ(FileNameOf(data), "");
  // Only the delimiter at the end is cut off; the last directory name stays.
  EXPECT_EQ(DirectoryOf(data), JoinPath("bbs", "data"));
}

TEST(PathParts, ADriveOrFileSystemRootKeepsItsDelimiter) {
  const std::string top = JoinPath("", "velkor.dat");  // "/velkor.dat" or "\velkor.dat"
  // The delimiter is at 0, so the text before it is empty and the root itself is returned.
  EXPECT_EQ(DirectoryOf(top), top.substr(0, 1));
  EXPECT_EQ(DirectoryOf("C:" + top), "C:" + top.substr(0, 1));
  EXPECT_EQ(FileNameOf("C:" + top), "velkor.dat");
}

// The delimiters differ: a Windows path splits at either slash, a POSIX one
// only at "/", where a backslash is part of the name.
TEST(PathParts, SplitAtThePlatformsDelimitersOnly) {
  const bool windows = IsPathDelimiter('\\');
  EXPECT_EQ(FileNameOf("bbs\\data/event.dat"), "event.dat");
  EXPECT_EQ(DirectoryOf("bbs\\data/event.dat"), "bbs\\data");
  // On POSIX the last delimiter is the slash at 3, so the backslash stays in the name.
  EXPECT_EQ(FileNameOf("bbs/data\\event.dat"), windows ? "event.dat" : "data\\event.dat");
  EXPECT_EQ(DirectoryOf("bbs/data\\event.dat"), windows ? "bbs/data" : "bbs");
}

TEST(IsAbsoluteDirectoryText, WindowsWantsADriveOrAUncName) {
  if (!IsPathDelimiter('\\')) GTEST_SKIP() << "drive and UNC names are Windows paths";
  // "\data" and "/data" are rooted but name no drive, so they do not count as absolute here.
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
