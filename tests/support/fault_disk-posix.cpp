#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fault_disk.h"

namespace corvane::testing {

bool GuardShutsOutWriters() { return false; }

bool OverwriteInPlace(const std::string& path, const Bytes& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written =
      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written;
}

std::optional<unsigned> PermissionBits(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::optional<std::string> ReportedSecurity(const std::string&) { return std::nullopt; }

unsigned SetCreationMask(unsigned mask) { return ::umask(static_cast<mode_t>(mask)); }

}  // namespace corvane::testing
