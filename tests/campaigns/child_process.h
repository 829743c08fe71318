#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace corvane::campaigns {

// The campaigns' children are test support's ChildProcess, each in a
// process group of its own (a kill reaches a wrapper's children too),
// standard input from /dev/null, standard output and error captured.
using testing::ChildResult;
using testing::DescribeEnd;

class ChildProcess : public testing::ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv)
      : testing::ChildProcess(argv, {.own_group = true}) {}
};

// Starts `argv` and waits for it for at most `limit`.
ChildResult RunChildProcess(const std::vector<std::string>& argv,
                            std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace corvane::campaigns
