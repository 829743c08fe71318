/*
 * Holds the digests built into the program to the reference files, and ReadDatFile to its exact
 * size limit.
 */
#include "install/profiles.h"

#include <gtest/gtest.h>

#include "hash/sha256.h"
#include "install/native_binary.h"
#include "platform/tool_error.h"
#include "support/installation.h"

namespace corvane {
namespace {

using testing::SourceFile;

TEST(ProfileTable, DigestsAreThoseOfTheReferenceFiles) {
  // In the order of the profile table, since one index picks both the release directory and the
  // row.
  const char* releases[kProfileCount] = {"A44", "A46", "A47", "A48", "A49"};
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    EXPECT_EQ(Profile(i).RecordsSHA256,
              Sha256Hex(SourceFile(std::string("qualification/") + releases[i] + "/records.112")))
        << releases[i];
    // Compares each pair of rows once; with two equal digests DetectProfile could never return the
    // later row.
    for (ProfileIndex j = 0; j < i; ++j) {
      EXPECT_STRNE(Profile(i).RecordsSHA256, Profile(j).RecordsSHA256);
    }
  }
  EXPECT_EQ(QualifiedBuildDigest(0), Sha256Hex(SourceFile("qualification/A49/velkor-build1.exe")));
  EXPECT_EQ(QualifiedBuildDigest(1), Sha256Hex(SourceFile("qualification/A49/velkor-build2.exe")));
}

TEST(ReadDatFile, ReadsUpToSixteenMebibytes) {
  testing::TempDir dir;
  const std::string path = dir.File("big.dat");
  testing::WriteFileBytes(path, Bytes());
  EXPECT_TRUE(ReadDatFile(path).empty());
  // Exactly the limit is still read; one byte more, below, is refused.
  testing::WriteFileBytes(path, Bytes(16777216, 7));
  EXPECT_EQ(ReadDatFile(path).size(), 16777216u);
  testing::WriteFileBytes(path, Bytes(16777217, 7));
  try {
    ReadDatFile(path);
    // Reached only when the read did not throw.
    FAIL() << "an oversized DAT file was read";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "File exceeds the supported DAT size.");
  }
}

}  // namespace
}  // namespace corvane
