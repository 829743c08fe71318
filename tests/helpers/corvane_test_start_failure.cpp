// A program that ends the way wine ends one it could not start, a given
// number of times, for the tests of the start-again rule of ChildProcess.
//
//   corvane_test_start_failure COUNT_FILE FAILURES
//
// Each run adds one byte to COUNT_FILE. While it has been run at most
// FAILURES times it writes wine's start report to its standard error and
// exits with status 1 (nothing on standard output); after that it writes
// "started" to its standard output and exits with status 0.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  {
    std::ofstream count(argv[1], std::ios::binary | std::ios::app);
    if (!count.put('x')) return 2;
  }
  std::error_code error;
  const auto runs = std::filesystem::file_size(argv[1], error);
  if (error) return 2;
  if (runs <= std::strtoull(argv[2], nullptr, 10)) {
#ifdef _WIN32
    _setmode(_fileno(stderr), _O_BINARY);  // wine's lines end with LF alone
#endif
    std::fputs(
        "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: "
        "c0000018\n",
        stderr);
    return 1;
  }
  std::fputs("started", stdout);
  return 0;
}
