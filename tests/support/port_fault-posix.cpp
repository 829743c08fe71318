/*
 * Makes one kind of POSIX port call fail for one file name and lets the rest through. FailPortCall
 * builds a Fault, which puts itself in place of the port's call table until it is destroyed. Its
 * overrides first ask Hits whether to fail; otherwise they pass the call to next_. Open and
 * Opendir also note the name behind each descriptor or stream, so that later calls, which carry no
 * path, can be matched by it.
 */
#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include "platform/path_text.h"
#include "platform/posix_calls.h"
#include "support/port_fault.h"

namespace corvane::testing {
namespace {

class Fault : public PortFault, public platform::ForwardingPosixCalls {
 public:
  // The base takes the system's table before replacement_, the last member, installs this object,
  // so forwarded calls have somewhere to go and the maps exist before the first call can arrive.
  Fault(PortCall call, std::string name, int error)
      : ForwardingPosixCalls(platform::SystemPosixCalls()),
        call_(call),
        name_(std::move(name)),
        error_(error),
        replacement_(*this) {}

  int Failed() const override { return failed_; }

  int Open(const char* path, int flags, mode_t mode) override {
    if (Hits(PortCall::kOpen, NameOf(path))) return -1;
    const int fd = next_->Open(path, flags, mode);
    if (fd >= 0) descriptors_[fd] = NameOf(path);
    return fd;
  }
  int Close(int fd) override {
    // Forgotten before the real close, since the system may hand the same number out again as soon
    // as it is free.
    descriptors_.erase(fd);
    return next_->Close(fd);
  }
  ssize_t Read(int fd, void* data, std::size_t size) override {
    if (Hits(PortCall::kRead, NameIn(descriptors_, fd))) return -1;
    return next_->Read(fd, data, size);
  }
  ssize_t ReadAt(int fd, void* data, std::size_t size, off_t offset) override {
    if (Hits(PortCall::kReadAt, NameIn(descriptors_, fd))) return -1;
    return next_->ReadAt(fd, data, size, offset);
  }
  int Fstatat(int dirfd, const char* path, struct stat* st, int flags) override {
    if (Hits(PortCall::kFstatat, NameOf(path))) return -1;
    return next_->Fstatat(dirfd, path, st, flags);
  }
  char* Realpath(const char* path, char* resolved) override {
    if (Hits(PortCall::kRealpath, NameOf(path))) return nullptr;
    return next_->Realpath(path, resolved);
  }
  DIR* Opendir(const char* path) override {
    if (Hits(PortCall::kOpendir, NameOf(path))) return nullptr;
    DIR* dir = next_->Opendir(path);
    if (dir != nullptr) streams_[dir] = NameOf(path);
    return dir;
  }
  struct dirent* Readdir(DIR* dir) override {
    // Null with errno set is a failure to the caller; null alone would look like the end of the
    // directory.
    if (Hits(PortCall::kReaddir, NameIn(streams_, dir))) return nullptr;
    return next_->Readdir(dir);
  }
  int Closedir(DIR* dir) override {
    streams_.erase(dir);
    return next_->Closedir(dir);
  }
  ssize_t Getrandom(void* data, std::size_t size, unsigned flags) override {
    // Passing name_ itself makes the name comparison in Hits succeed whatever name the test gave.
    if (Hits(PortCall::kGetrandom, name_)) return -1;
    return next_->Getrandom(data, size, flags);
  }

 private:
  static std::string NameOf(const char* path) { return platform::FileNameOf(path); }

  // The name `key` was opened by; "" for one opened before the fault.
  template <typename Key>
  static std::string NameIn(const std::map<Key, std::string>& names, Key key) {
    const auto found = names.find(key);
    return found == names.end() ? std::string() : found->second;
  }

  // Whether this call is the one to fail; errno then says how.
  bool Hits(PortCall call, const std::string& name) {
    // With kRead, "a.dat" and EIO, reading a descriptor opened as /x/a.dat raises failed_ to 1 and
    // returns -1 with errno EIO; reading b.dat leaves both alone.
    if (call != call_ || name != name_) return false;
    ++failed_;
    errno = error_;
    return true;
  }

  PortCall call_;
  std::string name_;
  int error_;
  int failed_ = 0;
  std::map<int, std::string> descriptors_;  // open descriptor -> the name it was opened by
  std::map<DIR*, std::string> streams_;     // open directory stream -> the same
  platform::PosixCallsReplacement replacement_;
};

}  // namespace

std::unique_ptr<PortFault> FailPortCall(PortCall call, const std::string& name, int error) {
  return std::make_unique<Fault>(call, name, error);
}

}  // namespace corvane::testing
