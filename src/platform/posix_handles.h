#pragma once

// POSIX only: the owners of the system's handles that the -posix sources
// open, so that each is closed on every path out.

#include <dirent.h>

#include <string>

#include "platform/posix_calls.h"

namespace corvane::platform {

// An owned file descriptor; negative when the open failed. It is closed
// through the table it was opened through: a disk's own (a simulated file
// system sees every close), else the port's.
class Descriptor {
 public:
  explicit Descriptor(int fd) : Descriptor(PortPosixCalls(), fd) {}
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

// An owned directory stream, opened and closed through the port's table;
// null when the open failed.
class DirectoryStream {
 public:
  explicit DirectoryStream(const std::string& path)
      : calls_(PortPosixCalls()), dir_(calls_.Opendir(path.c_str())) {}
  ~DirectoryStream() {
    if (dir_ != nullptr) calls_.Closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  DIR* get() const { return dir_; }

 private:
  PosixCalls& calls_;
  DIR* dir_;
};

}  // namespace corvane::platform
