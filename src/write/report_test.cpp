/*
 * Runs ReportDatWrite against files on disk and checks the printed lines together with the bytes
 * that remain, for the unchanged, planned, applied and refused outcomes. Each test adjusts the
 * fixture's report_ and write_ and then runs the report in a commit environment built on a
 * FaultDisk, which counts disk calls and can make a chosen one fail. Expected bytes are runs of
 * one letter: 'a' stands for the old contents, 'b' or 'u' for new ones.
 */
#include "write/report.h"

#include <gtest/gtest.h>

#include "hash/sha256.h"
#include "platform/path_text.h"
#include "platform/system_text.h"
#include "platform/tool_error.h"
#include "support/command.h"
#include "support/errors.h"
#include "support/fault_disk.h"
#include "support/limited_output.h"
#include "support/report_fixture.h"

namespace corvane {
namespace {

using testing::Lines;

class ReportTest : public testing::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    // The fixture's plan line is Record=New; a second one shows that the lines keep their order
    // and stay out of the other two reports.
    report_.plan_lines.push_back({"Extra", "1"});
  }

  // A refused commit throws through here and its text is lost, so a test that needs the output
  // after a refusal keeps its own StringOutput.
  std::string Run(bool apply) {
    StringOutput out;
    ReportDatWrite(out, report_, write_, apply, environment_);
    return out.Text();
  }

  testing::FaultDisk disk_;
  // Built from disk_, so it must stay declared after it.
  CommitEnvironment environment_ = testing::EnvironmentWith(disk_);
};

TEST_F(ReportTest, EqualDigestsReportUnchangedAndWriteNothingEvenWithApply) {
  write_.updated = write_.current;
  for (bool apply : {false, true}) {
    EXPECT_EQ(Run(apply), Lines({"Action=Unchanged", "Record=3"}));
  }
  EXPECT_TRUE(RootUntouched());
}

TEST_F(ReportTest, APlanPrintsItsLinesAndTouchesNothing) {
  EXPECT_EQ(Run(false), Lines({"Action=Plan", "Operation=set-thing", "Record=New", "Extra=1",
                               "RequiresStopped=true"}));
  EXPECT_TRUE(RootUntouched());
  // Counted separately, because a lock taken and released again need not show in the files.
  EXPECT_EQ(disk_.Count(testing::DiskCall::kOpenWriterLock), 0);
}

TEST_F(ReportTest, AnApplyCommitsThenPrintsTheBackupAndTheNewDigest) {
  report_.digest_key = "DataSHA256";
  const std::string text = Run(true);

  const std::string backups = platform::JoinPath(platform::JoinPath(write_.root, "backups"), "");
  const std::size_t at = text.find("Backup=");
  ASSERT_NE(at, std::string::npos) << text;
  // Part of the backup's name differs from run to run, so the path is read from the output: it
  // starts 7 characters after `at`, the length of "Backup=", and ends before the line's '\r'.
  const std::string backup = text.substr(at + 7, text.find('\r', at) - at - 7);
  EXPECT_TRUE(backup.starts_with(backups + "corvane-velkor-")) << backup;
  EXPECT_EQ(text, Lines({"Action=Applied", "Operation=set-thing", "Record=4", "Backup=" + backup,
                         "DataSHA256=" + Sha256Hex(Bytes(64, 'b'))}));
  EXPECT_EQ(testing::ReadFileBytesForTest(write_.target), Bytes(64, 'b'));
  EXPECT_EQ(testing::ReadFileBytesForTest(backup), Bytes(64, 'a'));
}

TEST_F(ReportTest, ARecordSizeCommitsThroughTheRecordEntryPoint) {
  write_.target = platform::JoinPath(write_.root, "users.dat");
  testing::WriteFileBytes(write_.target, write_.current);
  write_.updated = Bytes(96, 'u');  // a new size, which only a record write allows
  write_.record_size = 32;

  EXPECT_TRUE(Run(true).starts_with("Action=Applied\r\n"));
  EXPECT_EQ(testing::ReadFileBytesForTest(write_.target), Bytes(96, 'u'));

  // The first commit left 96 bytes on disk, so the next write must be based on those. 97 bytes are
  // three records of 32 and one byte over, which the record bound refuses.
  write_.current = write_.updated;
  write_.updated = Bytes(97, 'u');
  try {
    Run(true);
    ADD_FAILURE() << "a partial record was committed";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "DAT data must contain complete bounded records.");
  }
}

TEST_F(ReportTest, ARefusedCommitPrintsNothing) {
  // The first replacement fails, at a point where the backup has already been made.
  disk_.Fail(testing::DiskCall::kReplaceTarget, 1);
  StringOutput out;
  try {
    ReportDatWrite(out, report_, write_, true, environment_);
    ADD_FAILURE() << "the refusal was lost";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "Atomic DAT replacement failed. Backup retained.");
  }
  EXPECT_EQ(out.Text(), "");
  EXPECT_FALSE(out.CarriesAppliedReport());  // so its loss would not be called applied
  EXPECT_EQ(testing::ReadFileBytesForTest(write_.target), Bytes(64, 'a'));
}

TEST_F(ReportTest, OnlyAReportAfterACommitIsLostAsAnAppliedChange) {
  const std::string system_text = platform::SystemErrorText(testing::LimitedOutput::kError);
  // The plan goes first because it leaves the target as write_.current describes it, which the
  // apply then needs.
  for (bool apply : {false, true}) {
    testing::LimitedOutput out(0, platform::DeliveryFailure::kRaise);
    ReportDatWrite(out, report_, write_, apply, environment_);
    // The report itself returns normally in both rounds; the failed delivery surfaces at Flush,
    // and only the wording depends on whether a commit came before.
    EXPECT_EQ(testing::ErrorOf([&] { out.Flush(); }),
              apply ? "The change was applied, but its report could not be written to standard "
                      "output: " +
                          system_text
                    : "Standard output could not be written: " + system_text);
  }
  // Losing the report does not undo the commit.
  EXPECT_EQ(testing::ReadFileBytesForTest(write_.target), Bytes(64, 'b'));
}

}  // namespace
}  // namespace corvane
