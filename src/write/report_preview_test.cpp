// The preview seam of the report: a preview takes the place of the commit.
#include <gtest/gtest.h>

#include <string>

#include "support/command.h"
#include "support/report_fixture.h"
#include "write/report.h"

namespace corvane {
namespace {

using testing::Lines;

// Records what it is handed and marks its place in the output.
class RecordingPreview : public WritePreview {
 public:
  void Show(Output& out, const DatWrite& write) override {
    ++calls;
    seen = write;
    out.Line("Preview=here");
  }

  int calls = 0;
  DatWrite seen;
};

using ReportPreviewTest = testing::ReportFixture;

// Even when asked to apply, a previewed report plans, hands over the write
// and touches nothing.
TEST_F(ReportPreviewTest, APreviewedReportPlansAndHandsOverTheWriteWhateverApplySays) {
  for (bool apply : {false, true}) {
    RecordingPreview preview;
    StringOutput out;
    EXPECT_EQ(ReportDatWrite(out, report_, write_, apply, &preview), WriteOutcome::kPlanned);
    EXPECT_EQ(out.Text(), Lines({"Action=Plan", "Operation=set-thing", "Record=New",
                                 "RequiresStopped=true", "Preview=here"}));
    EXPECT_EQ(preview.calls, 1);
    EXPECT_EQ(preview.seen.target, write_.target);
    EXPECT_TRUE(preview.seen.current == write_.current);
    EXPECT_TRUE(preview.seen.updated == write_.updated);
    EXPECT_TRUE(RootUntouched());
  }
}

TEST_F(ReportPreviewTest, AnUnchangedWriteIsHandedOverAfterItsLines) {
  write_.updated = write_.current;
  RecordingPreview preview;
  StringOutput out;
  EXPECT_EQ(ReportDatWrite(out, report_, write_, true, &preview), WriteOutcome::kUnchanged);
  EXPECT_EQ(out.Text(), Lines({"Action=Unchanged", "Record=3", "Preview=here"}));
  EXPECT_EQ(preview.calls, 1);
  EXPECT_TRUE(RootUntouched());
}

// Without a preview the report is the plain one: it commits.
TEST_F(ReportPreviewTest, NoPreviewIsThePlainReport) {
  StringOutput plan;
  EXPECT_EQ(ReportDatWrite(plan, report_, write_, false, nullptr), WriteOutcome::kPlanned);
  EXPECT_EQ(plan.Text(),
            Lines({"Action=Plan", "Operation=set-thing", "Record=New", "RequiresStopped=true"}));
  StringOutput applied;
  EXPECT_EQ(ReportDatWrite(applied, report_, write_, true, nullptr), WriteOutcome::kApplied);
  EXPECT_TRUE(applied.Text().starts_with("Action=Applied\r\n")) << applied.Text();
  EXPECT_TRUE(testing::ReadFileBytesForTest(write_.target) == Bytes(64, 'b'));
}

}  // namespace
}  // namespace corvane
