#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::campaigns {

// The problems found in one trial; a trial passes when it has none.
class Verdict {
 public:
  void Require(bool holds, const std::string& problem) {
    if (!holds) problems_.push_back(problem);
  }
  void Problem(const std::string& problem) { problems_.push_back(problem); }
  bool Passed() const { return problems_.empty(); }
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// Counts the trials of one campaign and the kinds of outcome seen, prints
// each failure as it is recorded, and at the end the summary line
// "N passed, M failed" with the time spent. Safe to use from several threads.
class Tally {
 public:
  explicit Tally(std::string campaign);

  void Record(const std::string& trial, const Verdict& verdict);
  // Counts one outcome under a heading, for the figures printed at the end;
  // `times` 0 lists it without counting, so that the figures show a 0.
  void Count(const std::string& heading, const std::string& outcome, int times = 1);
  // A line printed at once, such as a skipped part and its reason.
  void Say(const std::string& line);

  // Prints the figures and the summary; returns the exit status (1 on any
  // failure, also when no trial ran at all).
  int Finish();

 private:
  std::mutex mutex_;
  std::string campaign_;
  int passed_ = 0;
  int failed_ = 0;
  std::map<std::string, std::map<std::string, int>> counts_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace corvane::campaigns
