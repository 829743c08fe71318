/*
 * Formats a nanosecond count as UTC text by splitting it into a calendar day and the time within
 * that day.
 */
#include "backups/utc_time.h"

#include <chrono>
#include <cstdio>

namespace corvane {

std::string IsoUtcSeconds(std::int64_t nanoseconds_since_1970) {
  using namespace std::chrono;
  // floor, not truncation: a moment before 1970 still belongs to its second.
  const sys_seconds moment =
      floor<seconds>(sys_time<nanoseconds>(nanoseconds(nanoseconds_since_1970)));
  // Flooring keeps the remainder from 0 to 86399 seconds: second -1 falls on day -1, leaving
  // 86399, which prints as 23:59:59.
  const sys_days day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(moment - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace corvane
