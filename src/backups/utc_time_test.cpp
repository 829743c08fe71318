#include "backups/utc_time.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

TEST(UtcTimeTest, WholeSecondsInIso8601) {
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
