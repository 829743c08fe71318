// corvane_test_lock_holder ROOT
//
// Opens ROOT's writer lock the way a commit does and holds it: prints
// "locked" (or "refused" when it cannot take the lock) on a line of its own,
// then keeps the lock until its standard input reaches its end, and exits.
// Tests start it in the background to stand for a second writer.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const char kDelimiter = '\\';

bool HoldLock(const std::string& path) {
  // Share mode 0 is the lock; the handle stays open until the process ends.
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr);
  return lock != INVALID_HANDLE_VALUE;
}
#else
const char kDelimiter = '/';

bool HoldLock(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: corvane_test_lock_holder ROOT\n", stderr);
    return 2;
  }
  std::string path = argv[1];
  if (path.empty() || path.back() != kDelimiter) path += kDelimiter;
  path += ".corvane.lock";
  const bool locked = HoldLock(path);
  std::fputs(locked ? "locked\n" : "refused\n", stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  return locked ? 0 : 1;
}
