/*
 * Runs small bodies through RunGuarded and checks the status, the exact error line and what
 * reached each output. StringOutput stands for streams that take everything; LimitedOutput stops
 * accepting after a set number of bytes and then raises or discards, which is how lost output is
 * produced.
 */
#include "platform/guarded_run.h"

#include <gtest/gtest.h>

#include "platform/system_text.h"
#include "platform/tool_error.h"
#include "support/limited_output.h"

namespace corvane {
namespace {

TEST(RunGuarded, PrintsOneErrorLineWithItsControlBytesShown) {
  StringOutput out;
  StringOutput err;
  // The explicit length of 28 keeps the NUL in the message; built from the literal alone, the
  // string would end after the k.
  const std::string message("Duplicate request key k\0x\r\n.", 28);
  const int status = RunGuarded(
      "corvane",
      [&] {
        out.Line("Action=Plan");
        throw ToolError(message);
      },
      out, err);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.Text(), "Action=Plan\r\n");
  EXPECT_EQ(err.Text(), "corvane: Duplicate request key k\\x00x\\x0D\\x0A.\r\n");
}

// Only bytes below 0x20 and 0x7F are escaped. 0xE9 must be compared as an unsigned value, since as
// a negative char it would count as below 0x20.
TEST(RunGuarded, KeepsEightBitBytesOfPathsAsTheyAre) {
  StringOutput out;
  StringOutput err;
  RunGuarded(
      "corvane", [] { throw ToolError("Unable to open file \"C:\\\xE9t\xE9\": x"); }, out, err);
  EXPECT_EQ(err.Text(), "corvane: Unable to open file \"C:\\\xE9t\xE9\": x\r\n");
}

using platform::DeliveryFailure;
using testing::LimitedOutput;

// The reason is taken from the system's own text for the same error code, so the expectation holds
// whatever wording the system uses.
const std::string kLostLine = "corvane: Standard output could not be written: " +
                              platform::SystemErrorText(LimitedOutput::kError) + "\r\n";

TEST(RunGuarded, OutputLostInTheFinalFlushEndsWithStatusTwo) {
  // Four bytes are accepted, so "Acti" gets out and the flush that follows the body raises. The
  // body itself had succeeded, yet the run ends with 2.
  LimitedOutput out(4, DeliveryFailure::kRaise);
  StringOutput err;
  const int status = RunGuarded(
      "corvane", [&] { out.Line("Action=Plan"); }, out, err);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.Delivered(), "Acti");
  EXPECT_EQ(err.Text(), kLostLine);
}

TEST(RunGuarded, ARefusalStaysTheLineWhenTheLinesBeforeItAreLost) {
  LimitedOutput out(0, DeliveryFailure::kRaise);
  StringOutput err;
  const int status = RunGuarded(
      "corvane",
      [&] {
        out.Line("Record=1");
        throw ToolError("Refused.");
      },
      out, err);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err.Text(), "corvane: Refused.\r\n");
  // The line was held back until the flush after the refusal. That one delivery fails, and its
  // error is dropped in favour of the refusal.
  EXPECT_EQ(out.Deliveries(), 1);
}

TEST(RunGuarded, StandardErrorThatCannotBeWrittenLeavesTheStatus) {
  StringOutput out;
  LimitedOutput err(0, DeliveryFailure::kDiscard);
  EXPECT_EQ(RunGuarded(
                "corvane", [&] { out.Line("x"); }, out, err),
            0);
  EXPECT_EQ(RunGuarded(
                "corvane", [] { throw ToolError("Refused."); }, out, err),
            2);
  // The successful run never touches err, so the single delivery belongs to the refused one.
  EXPECT_EQ(err.Deliveries(), 1);
}

}  // namespace
}  // namespace corvane
