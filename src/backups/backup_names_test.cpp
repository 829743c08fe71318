/*
 * Pins down which names count as files of a backup set or as a commit's temporary file, and how a
 * nanosecond count becomes a UTC time text. The name cases vary one valid name a piece at a time,
 * so that a failure points at the rule that broke. Nothing here needs files on disk.
 */
#include "backups/backup_names.h"

#include <gtest/gtest.h>

#include "backups/utc_time.h"

namespace corvane {
namespace {

constexpr const char kId[] = "0A1B2C3D-4E5F-4061-8A9B-ABCDEF012345";

TEST(BackupNamesTest, OnlyTheNamesACommitGivesBelongToASet) {
  const std::string copy = std::string("corvane-velkor-") + kId + ".dat";
  struct Case {
    std::string name;
    bool matches;
    SetFileRole role;
    std::string copy;
  };
  // The refused names each break one rule. In the one without the first hyphen, an extra digit at
  // the end keeps the ID at 36 characters, so its grouping is what fails and not its length. With
  // ".dat.sha256.target", taking off one suffix leaves ".dat.sha256", which is no copy name.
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
    // The assertion ends the test on a mismatch, so parsed is read below only when it holds a
    // value. Role and copy of the refused cases are never compared.
    ASSERT_EQ(parsed.has_value(), c.matches);
    if (!parsed) continue;
    EXPECT_EQ(parsed->role, c.role);
    EXPECT_EQ(parsed->copy_name, c.copy);
  }
}

TEST(BackupNamesTest, TemporaryFilesAreDotCorvaneIdNew) {
  EXPECT_TRUE(IsTemporaryFileName(std::string(".corvane-") + kId + ".new"));
  EXPECT_FALSE(IsTemporaryFileName(std::string("corvane-") + kId + ".new"));
  EXPECT_FALSE(IsTemporaryFileName(std::string(".corvane-") + kId + ".new.old"));
  EXPECT_FALSE(IsTemporaryFileName(".corvane-0a1b2c3d-4e5f-4061-8a9b-abcdef012345.new"));
  EXPECT_FALSE(IsTemporaryFileName(".corvane.lock"));
}

TEST(UtcTimeTest, WholeSecondsInIso8601) {
  // 999999999 ns is one short of the next second, so rounding up would show 02:44:06Z. For -1,
  // division that truncates toward zero would give 1970-01-01T00:00:00Z; flooring gives the second
  // before. February 2000 checks the leap day of a century year divisible by 400.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {1797648245LL * 1000000000, "2026-12-19T02:44:05Z"},
      {1797648245LL * 1000000000 + 999999999, "2026-12-19T02:44:05Z"},  // fractions dropped
      {951782400LL * 1000000000, "2000-02-29T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},  // before 1970 a moment still floors to its second
  };
  for (const auto& [ns, text] : cases) EXPECT_EQ(IsoUtcSeconds(ns), text) << ns;
}

}  // namespace
}  // namespace corvane
