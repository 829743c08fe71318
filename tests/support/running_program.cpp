#include "support/running_program.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace corvane::testing {

namespace fs = std::filesystem;

RunningProgram::RunningProgram(const std::string& path, Launch launch, const std::string& loader) {
  const std::string unavailable = LaunchUnavailable(launch);
  if (!unavailable.empty()) throw std::runtime_error(unavailable);
  CopyIdleProgram(path, launch);
  // Started once more only when wine did not start it (see wine_start.h).
  for (int attempt = 1;; ++attempt) {
    Start(path, loader.empty() ? LoaderOf(launch) : loader);
    try {
      WaitUntilReady();
      return;
    } catch (...) {
      const bool again = attempt == 1 && EndedAtWineStart();
      Stop();
      if (!again) throw;
      std::fprintf(stderr, "wine did not start the idle helper; starting it again\n");
    }
  }
}

RunningProgram::~RunningProgram() { Stop(); }

void CopyIdleProgram(const std::string& path, Launch launch) {
  fs::copy_file(IdleProgramSource(launch), path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

void RunningProgram::WaitUntilReady() {
  // Bounded so that a helper that cannot start fails the test instead of
  // hanging it; a healthy start takes milliseconds.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(control_.File("ready"))) {
    if (HasEnded()) throw std::runtime_error("the idle helper ended before it was ready");
    if (std::chrono::steady_clock::now() > give_up) {
      throw std::runtime_error("the idle helper did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace corvane::testing
