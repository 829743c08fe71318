/*
 * Checks the digest of a file on disk against Sha256Hex of the same content in memory, and the
 * --hash and --self-test commands by exit status and exact output text. Each test that needs files
 * makes its own temporary directory, so no test depends on another.
 */
#include "hash/hash_file.h"

#include <gtest/gtest.h>

#include "hash/sha256.h"
#include "platform/tool_error.h"
#include "support/command.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::ErrorLine;
using testing::RunInProcess;
using testing::TempDir;

TEST(HashFile, HashesTheWholeFile) {
  TempDir dir;
  // 55 bytes is the longest content whose padding fits the same block, 56 needs one more and 64
  // fills a block exactly; 1000 is 15 full blocks and 40 bytes.
  for (std::size_t length : {0, 55, 56, 64, 1000}) {
    std::string content(length, 'q');
    testing::WriteFileText(dir.File("f"), content);
    EXPECT_EQ(HashFile(dir.File("f")), Sha256Hex(content)) << length;
  }
}

TEST(HashFile, AcceptsExactlySixtyFourMebibytesAndRefusesOneByteMore) {
  TempDir dir;
  // 67108864 is 64 * 1024 * 1024, the limit itself; only a greater size is refused.
  std::string content(67108864, '\x5a');
  testing::WriteFileText(dir.File("big"), content);
  auto ok = RunInProcess({"--hash", dir.File("big")});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, Sha256Hex(content) + "\r\n");

  content.push_back('\x5a');
  testing::WriteFileText(dir.File("big"), content);
  auto refused = RunInProcess({"--hash", dir.File("big")});
  EXPECT_EQ(refused.status, 2);
  // The size is checked before any content is hashed, so no digest text may appear.
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, ErrorLine("Profile input exceeds the 64 MiB limit."));
}

TEST(HashFile, MissingFileGivesTheOpenFailureLine) {
  TempDir dir;
  const std::string path = dir.File("absent.bin");
  auto result = RunInProcess({"--hash", path});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            ErrorLine("Unable to open file \"" + path + "\": " + testing::MissingFileText()));
}

TEST(HashFile, DirectoryIsRefusedAtTheOpen) {
  TempDir dir;
  try {
    HashFile(dir.Path().string());
    FAIL() << "a directory was hashed";
  } catch (const ToolError& e) {
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_EQ(
        std::string(e.what()).rfind("Unable to open file \"" + dir.Path().string() + "\": ", 0), 0u)
        << e.what();
  }
}

TEST(SelfTest, PrintsTheVerdictLine) {
  auto result = RunInProcess({"--self-test"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "PASS SHA-256 empty, abc and million-a vectors.\r\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace corvane
