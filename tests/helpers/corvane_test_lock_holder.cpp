// corvane_test_lock_holder ROOT
//
// Takes ROOT's writer lock exactly as a commit does (TakeWriterLock over the
// program's own disk) and holds it: prints "locked" (or "refused" when it
// cannot take the lock) on a line of its own, then keeps the lock until its
// standard input reaches its end, and exits. Tests start it in the
// background to stand for a second writer; the Windows build's copy, run
// under wine, stands for a Windows writer beside a POSIX one.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/disk.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/writer_lock.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: corvane_test_lock_holder ROOT\n", stderr);
    return 2;
  }
  std::unique_ptr<corvane::platform::DiskHandle> lock;
  try {
    lock = corvane::TakeWriterLock(corvane::platform::SystemDisk(),
                                   corvane::platform::JoinPath(argv[1], ""));
  } catch (const corvane::ToolError&) {
  }
  std::fputs(lock ? "locked\n" : "refused\n", stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  return lock ? 0 : 1;
}
