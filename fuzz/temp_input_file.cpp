/*
 * Keeps one file on disk for a fuzz target, with the same path while its content changes from
 * input to input. The constructor creates the file and keeps just its path; Write reopens it by
 * that path, and the destructor unlinks it.
 */
#include "temp_input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "fuzz_check.h"

namespace corvane::fuzz {

namespace {

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

TempInputFile::TempInputFile() {
  std::string pattern = TempDirectory() + "/corvane-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkstemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) Fail("cannot create a temporary input file in " + TempDirectory());
  close(fd);
  path_ = name.data();
}

TempInputFile::~TempInputFile() { unlink(path_.c_str()); }

void TempInputFile::Write(const std::uint8_t* data, std::size_t size) {
  const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) Fail("cannot reopen " + path_);
  std::size_t done = 0;
  // A single write may take fewer bytes than asked, so each pass continues after those taken.
  while (done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) {
      close(fd);
      Fail("cannot write " + path_);
    }
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
}

}  // namespace corvane::fuzz
