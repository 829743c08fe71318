/*
 * Holds the steps both ports share: the constructor starts the child, and Finish waits, kills,
 * reaps and reads the captured files, then keeps the outcome in result_. While result_ is set,
 * Finish only returns it and the destructor does nothing more. A restart clears it, so Finish must
 * be called again for the new child.
 */
#include "support/child_process.h"

#include <cstdio>
#include <stdexcept>

namespace corvane::testing {

std::string DescribeEnd(const ChildResult& result) {
  // Tested first because a child killed at its limit also has an exit status or signal filled in
  // by Reap.
  if (result.timed_out) return "timed out";
  if (result.exited) return "status " + std::to_string(result.status);
  return "killed by signal " + std::to_string(result.signal);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildStreams& streams)
    : argv_(argv), streams_(streams) {
  if (argv_.empty()) throw std::invalid_argument("no program to start");
  Start();
}

ChildProcess::~ChildProcess() {
  if (process_ && !result_) Finish(std::chrono::milliseconds(0));
}

ChildResult ChildProcess::Finish(std::chrono::milliseconds limit) {
  if (result_) return *result_;
  ChildResult result;
  result.timed_out = !WaitUntilEnded(limit);
  // Whatever a wrapper left running in the group goes too.
  Kill();
  Reap(result);
  if (streams_.out == ChildOutput::kCaptured) {
    result.out = ReadFileTextForTest(capture_.File("out"));
  }
  if (streams_.err == ChildOutput::kCaptured) {
    result.err = ReadFileTextForTest(capture_.File("err"));
  }
  result_ = std::make_unique<ChildResult>(result);
  return result;
}

std::string ChildProcess::WineLines() const {
  const std::string own =
      streams_.err == ChildOutput::kCaptured ? ReadFileTextForTest(capture_.File("err")) : "";
  return wine_mark_.Since() + own;
}

bool ChildProcess::RestartedAfterWineStartFailure() {
  if (restarted_ || !result_) return false;
  const std::string lines = WineLines();
  if (!IsWineStartFailure(result_->status, result_->out, lines)) return false;
  const std::string first = lines.substr(0, lines.find('\n'));
  std::fprintf(stderr, "wine did not start %s (%s); starting it again\n", argv_.front().c_str(),
               first.c_str());
  std::fflush(stderr);
  restarted_ = true;
  // Cleared before Start so that the next Finish, or the destructor, deals with the new child
  // instead of returning the old result.
  result_.reset();
  Start();
  return true;
}

}  // namespace corvane::testing
