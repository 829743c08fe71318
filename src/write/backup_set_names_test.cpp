/*
 * Checks that names built from a stem and an ID are spelled as expected and recognised again, and
 * that near misses are refused. The first test builds each name and feeds it to both readers, the
 * second runs a table of names through ParseSetFileName, and the third tries single names on
 * IsTemporaryFileName. They share only the constant ID and touch no files.
 */
#include "write/backup_set_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write/transaction_id.h"

namespace corvane {
namespace {

constexpr const char kId[] = "0A1B2C3D-4E5F-4061-8A9B-ABCDEF012345";

// Every name built here is read back as what it was built for, and as
// nothing else.
TEST(BackupSetNamesTest, EveryBuiltNameParsesBackIntoItsParts) {
  for (const char* stem : {"velkor", "servers", "groups_g", "my-file"}) {
    // The fixed ID gives the same names on every run; the fresh one shows that what TransactionId
    // returns has the form the readers accept.
    for (const std::string& id : {std::string(kId), TransactionId()}) {
      SCOPED_TRACE(std::string(stem) + " " + id);
      const std::string copy = BackupCopyName(stem, id);
      EXPECT_EQ(copy, std::string("corvane-") + stem + "-" + id + ".dat");
      EXPECT_EQ(DigestSidecarOf(copy), copy + ".sha256");
      EXPECT_EQ(TargetSidecarOf(copy), copy + ".target");
      for (const auto& [name, role] : {std::pair{copy, SetFileRole::kCopy},
                                       std::pair{DigestSidecarOf(copy), SetFileRole::kDigest},
                                       std::pair{TargetSidecarOf(copy), SetFileRole::kTarget}}) {
        const std::optional<SetFileName> parsed = ParseSetFileName(name);
        // A failed ASSERT ends the test here, since the lines below dereference parsed.
        ASSERT_TRUE(parsed.has_value()) << name;
        EXPECT_EQ(parsed->copy_name, copy);
        EXPECT_EQ(parsed->role, role);
        EXPECT_EQ(parsed->stem, stem);
        // The two kinds of name must exclude each other: a copy or sidecar name lacks the leading
        // dot that a temporary name needs.
        EXPECT_FALSE(IsTemporaryFileName(name));
      }
      EXPECT_TRUE(IsTransactionIdText(id));
      const std::string temporary = TemporaryFileName(id);
      EXPECT_EQ(temporary, ".corvane-" + id + ".new");
      EXPECT_TRUE(IsTemporaryFileName(temporary));
      EXPECT_FALSE(ParseSetFileName(temporary).has_value());
    }
  }
  EXPECT_STREQ(kWriterLockName, ".corvane.lock");
  EXPECT_STREQ(kBackupsDirectoryName, "backups");
  EXPECT_FALSE(IsTemporaryFileName(kWriterLockName));
  EXPECT_FALSE(ParseSetFileName(kWriterLockName).has_value());
}

TEST(BackupSetNamesTest, OnlyTheNamesACommitGivesBelongToASet) {
  const std::string copy = std::string("corvane-velkor-") + kId + ".dat";
  struct Case {
    std::string name;
    bool matches;
    SetFileRole role;
    std::string copy;
  };
  // The ID 0A1B2C3D4E5F-4061-8A9B-ABCDEF0123456 still has 36 characters, so it passes the length
  // test and fails at index 8, where a hyphen is due. In .dat.sha256.target only .target is
  // stripped, and the rest does not end in .dat.
  const std::vector<Case> cases = {
      {copy, true, SetFileRole::kCopy, copy},
      {copy + ".sha256", true, SetFileRole::kDigest, copy},
      {copy + ".target", true, SetFileRole::kTarget, copy},
      // A stem with hyphens of its own, and the empty stem of a file ".dat".
      {std::string("corvane-my-file-") + kId + ".dat", true, SetFileRole::kCopy,
       std::string("corvane-my-file-") + kId + ".dat"},
      {std::string("corvane--") + kId + ".dat.target", true, SetFileRole::kTarget,
       std::string("corvane--") + kId + ".dat"},
      {"corvane-velkor-0a1b2c3d-4e5f-4061-8a9b-abcdef012345.dat", false, {}, ""},  // lower case
      {std::string("CORVANE-velkor-") + kId + ".dat", false, {}, ""},
      {std::string("corvane-velkor-") + kId + ".DAT", false, {}, ""},
      {std::string("corvane-velkor") + kId + ".dat", false, {}, ""},  // no hyphen before the ID
      {std::string("corvane-velkor-") + kId + ".dat.sha256.target", false, {}, ""},
      {std::string("corvane-velkor-") + kId + ".dat.bak", false, {}, ""},
      {"corvane-velkor-0A1B2C3D4E5F-4061-8A9B-ABCDEF0123456.dat", false, {}, ""},
      {"notes.txt", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SetFileName> parsed = ParseSetFileName(c.name);
    ASSERT_EQ(parsed.has_value(), c.matches);
    // A refused row has no role or copy to compare; its {} and empty string are only fillers.
    if (!parsed) continue;
    EXPECT_EQ(parsed->role, c.role);
    EXPECT_EQ(parsed->copy_name, c.copy);
  }
}

TEST(BackupSetNamesTest, TemporaryFilesAreDotCorvaneIdNew) {
  EXPECT_TRUE(IsTemporaryFileName(std::string(".corvane-") + kId + ".new"));
  EXPECT_FALSE(IsTemporaryFileName(std::string("corvane-") + kId + ".new"));
  EXPECT_FALSE(IsTemporaryFileName(std::string(".corvane-") + kId + ".new.old"));
  // Length, prefix and suffix all fit here, so the lower-case letters in the ID alone cause the
  // refusal.
  EXPECT_FALSE(IsTemporaryFileName(".corvane-0a1b2c3d-4e5f-4061-8a9b-abcdef012345.new"));
  EXPECT_FALSE(IsTemporaryFileName(".corvane.lock"));
}

}  // namespace
}  // namespace corvane
