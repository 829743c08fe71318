#pragma once

// POSIX only: the owners of the system's handles that the -posix sources
// open, so that each is closed on every path out.

#include <dirent.h>

#include <string>

#include "platform/posix_calls.h"

namespace corvane::platform {

// An owned file descriptor; negative when the open failed. The disk closes
// through its PosixCalls, so that a simulated file system sees every close;
// everyone else through the system's.
class Descriptor {
 public:
  explicit Descriptor(int fd) : Descriptor(SystemPosixCalls(), fd) {}
  Descriptor(PosixCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) calls_.Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  PosixCalls& calls_;
  int fd_;
};

// An owned directory stream (opendir); null when the open failed.
class DirectoryStream {
 public:
  explicit DirectoryStream(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~DirectoryStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace corvane::platform
