#include "support/running_program.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace corvane::testing {

namespace fs = std::filesystem;

RunningProgram::RunningProgram(const std::string& path, Launch launch, const std::string& loader) {
  const std::string unavailable = LaunchUnavailable(launch);
  if (!unavailable.empty()) throw std::runtime_error(unavailable);
  CopyIdleProgram(path, launch);
  // The program the system starts: the copy itself, or the loader that runs it.
  std::vector<std::string> argv;
  const std::string& runner = loader.empty() ? LoaderOf(launch) : loader;
  if (!runner.empty()) argv.push_back(runner);
  argv.insert(argv.end(), {path, control_.File("ready"), control_.File("stop")});
  child_ = std::make_unique<ChildProcess>(
      argv, ChildStreams{.out = ChildOutput::kNull, .err = ChildOutput::kCaptured});
  try {
    WaitUntilReady();
  } catch (...) {
    child_->Finish();
    if (!child_->RestartedAfterWineStartFailure()) throw;
    WaitUntilReady();
  }
}

RunningProgram::~RunningProgram() = default;

void CopyIdleProgram(const std::string& path, Launch launch) {
  fs::copy_file(IdleProgramSource(launch), path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

void RunningProgram::WaitUntilReady() {
  // Bounded so that a helper that cannot start fails the test instead of
  // hanging it; a healthy start takes milliseconds.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(control_.File("ready"))) {
    if (child_->HasEnded()) throw std::runtime_error("the idle helper ended before it was ready");
    if (std::chrono::steady_clock::now() > give_up) {
      throw std::runtime_error("the idle helper did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace corvane::testing
