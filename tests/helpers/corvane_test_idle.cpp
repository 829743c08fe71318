// A program that only stays alive, for tests that need a process running
// from a chosen directory.
//
//   corvane_test_idle READY STOP
//
// Creates the file READY once it runs, then waits until the file STOP exists,
// for 60 seconds at most, so that a copy left behind by a failed test cannot
// outlive the tests for long.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  {
    std::ofstream ready(argv[1], std::ios::binary | std::ios::trunc);
    if (!ready) return 2;
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code error;
  while (!std::filesystem::exists(argv[2], error) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}
