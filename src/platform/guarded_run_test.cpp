#include "platform/guarded_run.h"

#include <gtest/gtest.h>

#include "platform/tool_error.h"

namespace corvane {
namespace {

TEST(RunGuarded, PrintsOneErrorLineWithItsControlBytesShown) {
  StringOutput out;
  StringOutput err;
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

TEST(RunGuarded, KeepsEightBitBytesOfPathsAsTheyAre) {
  StringOutput out;
  StringOutput err;
  RunGuarded(
      "corvane", [] { throw ToolError("Unable to open file \"C:\\\xE9t\xE9\": x"); }, out, err);
  EXPECT_EQ(err.Text(), "corvane: Unable to open file \"C:\\\xE9t\xE9\": x\r\n");
}

}  // namespace
}  // namespace corvane
