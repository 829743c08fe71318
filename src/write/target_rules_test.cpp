/*
 * Runs both length checks through tables of cases and tests the stem on its own. Each
 * parameterised test catches ToolError and compares its text with the expected message, so one
 * assertion covers acceptance as well as refusal. The generators at the end of each table turn the
 * numbers of a case into its test name.
 */
#include "write/target_rules.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {
namespace {

// A test name of letters, digits and underscores.
std::string NameOf(const std::string& text) {
  std::string name;
  // The cast matters because std::isalnum is undefined for a negative char.
  for (char c : text) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

struct RuleCase {
  const char* name;
  std::size_t inspected;
  std::size_t updated;
  std::int32_t record_size;
  const char* message;  // "" when accepted
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case with it instead
// of dumping its raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name << " " << c.inspected << " -> " << c.updated << " bytes, record size "
      << c.record_size;
}

class TargetRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TargetRulesTest, AcceptOrRefuseTheNewContents) {
  const RuleCase& c = GetParam();
  // Stays empty when nothing is thrown, which matches the "" of an accepted case.
  std::string message;
  try {
    CheckTargetRules(c.name, c.inspected, c.updated, c.record_size);
  } catch (const ToolError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, c.message) << c.name << " " << c.inspected << " -> " << c.updated;
}

// Upper-case and mixed-case names are refused at record size 0, so the lookup of fixed files is
// case-sensitive. The pair 1638 * 640 = 1048320 and 1639 * 640 = 1048960 straddles the bound of
// event.dat; 3731 * 281 = 1048411 and 3732 * 281 = 1048692 do so for archive.dat. The case 641
// with record size 641 is one whole record by the caller's size, yet is refused, because the
// file's own record size decides.
INSTANTIATE_TEST_SUITE_P(
    ByFileName, TargetRulesTest,
    ::testing::Values(
        RuleCase{"velkor.dat", 8192, 8192, 0, ""},
        RuleCase{"velkor.dat", 8192, 8193, 0, "Record size must not change."},
        RuleCase{"servers.dat", 768, 384, 0, "Record size must not change."},
        RuleCase{"servers.dat", 768, 768, 0, ""},
        RuleCase{"VELKOR.DAT", 8192, 8192, 0, "Unsupported DAT target."},
        RuleCase{"Event.dat", 640, 640, 0, "Unsupported DAT target."},
        RuleCase{"users.dat", 10, 10, 0, "Unsupported DAT target."},
        RuleCase{"users.dat", 10, 30, 10, ""}, RuleCase{"velkor.dat", 8192, 100, 4, ""},
        RuleCase{"event.dat", 640, 1280, 0, ""}, RuleCase{"event.dat", 1280, 0, 0, ""},
        RuleCase{"event.dat", 640, 641, 0, "Event data must contain complete bounded records."},
        RuleCase{"event.dat", 0, 1638 * 640, 0, ""},
        RuleCase{"event.dat", 0, 1639 * 640, 0,
                 "Event data must contain complete bounded records."},
        RuleCase{"event.dat", 0, 641, 641, "Event data must contain complete bounded records."},
        RuleCase{"archive.dat", 281, 0, 0, ""}, RuleCase{"archive.dat", 0, 3731 * 281, 0, ""},
        RuleCase{"archive.dat", 0, 3732 * 281, 0,
                 "Archive data must contain complete bounded records."},
        RuleCase{"archive.dat", 281, 282, 0, "Archive data must contain complete bounded records."},
        RuleCase{"archive.dat", 0, 282, 282,
                 "Archive data must contain complete bounded records."}),
    [](const ::testing::TestParamInfo<RuleCase>& param_info) {
      const RuleCase& c = param_info.param;
      // GoogleTest requires unique names within a suite, hence all the numbers:
      // "velkor_dat_8192_to_8193_records_of_0".
      return NameOf(std::string(c.name) + "_" + std::to_string(c.inspected) + "_to_" +
                    std::to_string(c.updated) + "_records_of_" + std::to_string(c.record_size));
    });

struct BoundCase {
  std::size_t updated;
  std::int32_t record_size;
  const char* message;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << c.updated << " bytes, record size " << c.record_size;
}

class RecordBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RecordBoundTest, AcceptOrRefuseTheNewLength) {
  const BoundCase& c = GetParam();
  std::string message;
  try {
    CheckRecordBound(c.updated, c.record_size);
  } catch (const ToolError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, c.message) << c.updated << " / " << c.record_size;
}

// 16777216 is exactly the limit and is accepted; adding 4096 still gives whole records but exceeds
// it. 22 leaves a remainder of 1 when divided by 7, while length 0 holds no partial record and
// passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBoundTest,
    ::testing::Values(BoundCase{10, 0, "Unknown record size."},
                      BoundCase{7, -1, "Unknown record size."}, BoundCase{0, 7, ""},
                      BoundCase{21, 7, ""},
                      BoundCase{22, 7, "DAT data must contain complete bounded records."},
                      BoundCase{16777216, 4096, ""}, BoundCase{16777216, 1, ""},
                      BoundCase{16777216 + 4096, 4096,
                                "DAT data must contain complete bounded records."}),
    [](const ::testing::TestParamInfo<BoundCase>& param_info) {
      const BoundCase& c = param_info.param;
      // NameOf would flatten a minus sign to an underscore, so -1 is spelled "minus1".
      return NameOf(std::to_string(c.updated) + "_bytes_records_of_" +
                    (c.record_size < 0 ? "minus" + std::to_string(-c.record_size)
                                       : std::to_string(c.record_size)));
    });

TEST(TargetPathParts, TheStemDropsTheLastExtensionOnly) {
  EXPECT_EQ(StemOf("velkor.dat"), "velkor");
  EXPECT_EQ(StemOf("old.servers.dat"), "old.servers");
  EXPECT_EQ(StemOf("noext"), "noext");
}

}  // namespace
}  // namespace corvane
