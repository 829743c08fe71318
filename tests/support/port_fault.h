#pragma once

#include <memory>
#include <string>

namespace corvane::testing {

// Calls of the POSIX port's table (platform/posix_calls.h) that a test can
// make fail, each named as the libc function.
enum class PortCall { kOpen, kRead, kReadAt, kFstatat, kOpendir, kReaddir, kRealpath, kGetrandom };

// While it lives, the port's calls reach the system, except each `call`
// that names `name` (the last name of its path; for a call on a descriptor
// or a directory stream, of the path it was opened by; getrandom names
// nothing and always matches): that one does nothing and fails with errno
// `error`.
class PortFault {
 public:
  virtual ~PortFault() = default;

  // How many calls it has failed.
  virtual int Failed() const = 0;
};

// Null where the port reaches the system without a table a test can put in
// its place (Windows).
std::unique_ptr<PortFault> FailPortCall(PortCall call, const std::string& name, int error);

}  // namespace corvane::testing
