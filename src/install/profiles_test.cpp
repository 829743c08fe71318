/*
 * Holds the profile table to the reference files it was taken from and to the expected shape of
 * each release, then tries ReadDatFile at the edges of its size limit. The table tests walk the
 * profiles by index, so their own lists must follow the order of the table.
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
  // These are directory names under qualification/. A new profile needs its entry here at the same
  // index.
  const char* releases[kProfileCount] = {"A44", "A46", "A47", "A48", "A49"};
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    EXPECT_EQ(Profile(i).RecordsSHA256,
              Sha256Hex(SourceFile(std::string("qualification/") + releases[i] + "/records.112")))
        << releases[i];
    // DetectProfile returns the first match, so a row repeating an earlier digest could never be
    // chosen.
    for (ProfileIndex j = 0; j < i; ++j) {
      EXPECT_STRNE(Profile(i).RecordsSHA256, Profile(j).RecordsSHA256);
    }
  }
  EXPECT_EQ(QualifiedBuildDigest(0), Sha256Hex(SourceFile("qualification/A49/velkor-build1.exe")));
  EXPECT_EQ(QualifiedBuildDigest(1), Sha256Hex(SourceFile("qualification/A49/velkor-build2.exe")));
}

TEST(ProfileTable, RowsCarryTheReleaseShapes) {
  struct Row {
    const char* name;
    const char* version;
    std::int32_t bytes;
    std::int32_t fields;
    std::int32_t sysop_offset;
  };
  const Row rows[] = {{"1.12 A44", "1.12 A44", 5282, 11, 1020},
                      {"1.12 A46", "1.12 A46", 5282, 11, 1020},
                      {"1.12 A47", "1.12 A47", 8192, 15, 1051},
                      {"1.12 A48", "1.12 A47", 8192, 15, 1051},
                      {"1.12 A49", "1.12 A49", 8192, 15, 1051}};
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    const DataProfile& p = Profile(i);
    EXPECT_STREQ(p.Name, rows[i].name);
    EXPECT_STREQ(p.DataVersion, rows[i].version);
    EXPECT_EQ(p.RecordBytes, rows[i].bytes);
    EXPECT_EQ(p.FieldCount, rows[i].fields);
    // Looking up the last field through FieldCount checks the count too: one too many would land
    // on an unnamed element, one too few on another field.
    EXPECT_EQ(p.Fields[p.FieldCount - 1].Name, "SysopName");
    EXPECT_EQ(p.Fields[p.FieldCount - 1].Offset, rows[i].sysop_offset);
  }
}

TEST(ReadDatFile, ReadsUpToSixteenMebibytes) {
  testing::TempDir dir;
  const std::string path = dir.File("big.dat");
  testing::WriteFileBytes(path, Bytes());
  EXPECT_TRUE(ReadDatFile(path).empty());
  // Exactly the limit, which is still accepted; the next write is one byte longer and must be
  // refused.
  testing::WriteFileBytes(path, Bytes(16777216, 7));
  EXPECT_EQ(ReadDatFile(path).size(), 16777216u);
  testing::WriteFileBytes(path, Bytes(16777217, 7));
  try {
    ReadDatFile(path);
    FAIL() << "an oversized DAT file was read";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "File exceeds the supported DAT size.");
  }
}

}  // namespace
}  // namespace corvane
