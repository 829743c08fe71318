/*
 * Runs one campaign child to its end and hands back its result.
 */
#include "child_process.h"

namespace corvane::campaigns {

ChildResult RunChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ChildProcess child(argv);
  return child.Finish(limit);
}

}  // namespace corvane::campaigns
