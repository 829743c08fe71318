/*
 * Drives BufferedOutput through a LimitedOutput that takes a set number of bytes and then fails,
 * and checks the message raised, the bytes that got through and the number of deliveries. Together
 * the cases cover a failure in Flush, one in the middle of writing, one after an applied report
 * has begun, and a writer that discards its failures.
 */
#include "platform/buffered_output.h"

#include <gtest/gtest.h>

#include "platform/system_text.h"
#include "support/errors.h"
#include "support/limited_output.h"

namespace corvane::platform {
namespace {

using testing::ErrorOf;
using testing::LimitedOutput;

const std::string kSystemText = SystemErrorText(LimitedOutput::kError);

TEST(BufferedOutput, AShortDeliveryRaisesOnceAndDropsEverythingAfter) {
  LimitedOutput out(5, DeliveryFailure::kRaise);
  out.Line("Action=Plan");
  EXPECT_EQ(out.Deliveries(), 0);  // still in the block
  EXPECT_EQ(ErrorOf([&] { out.Flush(); }), "Standard output could not be written: " + kSystemText);
  EXPECT_EQ(out.Delivered(), "Actio");

  // The failure above has marked the writer as failed, so these bytes are dropped before Deliver
  // and its count stays at 1.
  EXPECT_EQ(ErrorOf([&] {
              out.Line("Operation=set");
              out.Flush();
            }),
            "");
  EXPECT_EQ(out.Deliveries(), 1);
}

TEST(BufferedOutput, AFullBlockThatCannotBeDeliveredStopsTheWriterThere) {
  LimitedOutput out(0, DeliveryFailure::kRaise);
  const std::string line(100, 'x');
  // Declared outside the lambda so that the count survives the throw that ends the loop.
  int lines = 0;
  const std::string error = ErrorOf([&] {
    for (; lines < 10000; ++lines) out.Line(line);
  });
  EXPECT_EQ(error, "Standard output could not be written: " + kSystemText);
  // At 100 bytes or more a line, the 65,536 bytes of the block hold at most 655 lines.
  EXPECT_LT(lines, 1000);  // one 64 KiB block, not the whole megabyte
  EXPECT_EQ(out.Deliveries(), 1);
}

TEST(BufferedOutput, AnAppliedReportThatCannotBeDeliveredSaysTheChangeWasApplied) {
  LimitedOutput out(0, DeliveryFailure::kRaise);
  out.BeginAppliedReport();
  out.Line("Action=Applied");
  EXPECT_EQ(ErrorOf([&] { out.Flush(); }),
            "The change was applied, but its report could not be written to standard output: " +
                kSystemText);
}

TEST(BufferedOutput, StandardErrorDropsWhatItCannotDeliver) {
  LimitedOutput err(3, DeliveryFailure::kDiscard);
  EXPECT_EQ(ErrorOf([&] {
              err.Line("corvane: Refused.");
              err.Flush();
              err.Line("again");
              err.Flush();
            }),
            "");
  EXPECT_EQ(err.Delivered(), "cor");
  EXPECT_EQ(err.Deliveries(), 1);
}

}  // namespace
}  // namespace corvane::platform
