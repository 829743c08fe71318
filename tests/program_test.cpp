// These run the real binary: exit status, the bytes on the standard streams.
#include <gtest/gtest.h>

#include "support/build_facts.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::RunChild;

TEST(Program, NoArgumentsPrintsUsageWithStatusZero) {
  auto result = RunChild("corvane", {});
  EXPECT_EQ(result.status, 0);
  // With a start position of 0, rfind can match only at the first byte, so a result of 0 means the
  // output begins with this text. The version is taken from the build facts, so a new version
  // needs no edit here.
  EXPECT_EQ(result.out.rfind("corvane " + testing::BuildVersion() +
                                 " - qualified offline Velkor DAT tool\r\n  corvane",
                             0),
            0u);
  EXPECT_TRUE(result.out.ends_with(
      "\r\nWrites require a qualified native binary, stopped VIS/Velkor and --apply.\r\n"));
  EXPECT_EQ(result.err, "");
}

TEST(Program, UnknownCommandPrintsTheErrorLineWithStatusTwo) {
  auto result = RunChild("corvane", {"frobnicate", "C:\\bbs"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "corvane: Unsupported command. Use --help.\r\n");
}

TEST(Program, HashPrintsTheDigestLine) {
  testing::TempDir dir;
  testing::WriteFileText(dir.File("abc.txt"), "abc");
  // The expected digest is the standard SHA-256 test value for the three bytes abc, so a line
  // ending added while the file is written would fail this test.
  auto result = RunChild("corvane", {"--hash", dir.File("abc.txt")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n");
}

}  // namespace
}  // namespace corvane
