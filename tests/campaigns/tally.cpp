/*
 * Keeps the running totals of a campaign's trials and turns them into printed lines and an exit
 * status. Record, Count and Say may come from several threads in any order; Finish belongs after
 * the last of them, since it prints the totals as they stand. One mutex covers both the counters
 * and the writes to std::cout, so the lines of one failure stay together.
 */
#include "tally.h"

#include <sys/resource.h>

#include <cstdio>
#include <iostream>

namespace corvane::campaigns {

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

Tally::Tally(std::string campaign) : campaign_(std::move(campaign)) {}

void Tally::Record(const std::string& trial, const Verdict& verdict) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (verdict.Passed()) {
    ++passed_;
    return;
  }
  ++failed_;
  std::cout << "FAIL " << trial << "\n";
  for (const std::string& problem : verdict.Problems()) std::cout << "  " << problem << "\n";
  std::cout.flush();
}

void Tally::Count(const std::string& heading, const std::string& outcome, int times) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Indexing creates a missing entry at 0 before adding, which is how an outcome counted 0 times
  // still gets its line.
  counts_[heading][outcome] += times;
}

void Tally::Say(const std::string& line) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::cout << campaign_ << ": " << line << "\n";
  std::cout.flush();
}

int Tally::Finish() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& [heading, outcomes] : counts_) {
    std::cout << heading << ":\n";
    for (const auto& [outcome, count] : outcomes) {
      std::cout << "  " << count << "  " << outcome << "\n";
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // RUSAGE_CHILDREN covers only children that have ended and been waited for.
  std::cout << campaign_ << ": CPU time " << Fixed(CpuSeconds(RUSAGE_SELF)) << " s campaign + "
            << Fixed(CpuSeconds(RUSAGE_CHILDREN)) << " s programs run, wall time " << Fixed(wall)
            << " s\n";
  std::cout << passed_ << " passed, " << failed_ << " failed\n";
  std::cout.flush();
  return failed_ == 0 && passed_ > 0 ? 0 : 1;
}

}  // namespace corvane::campaigns
