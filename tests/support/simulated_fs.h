#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/disk.h"

namespace corvane::testing {

// What survives, when the power goes, of the changes that were not flushed.
enum class DataAtLoss {
  kKept,      // everything written since each file's last fsync reached the disk
  kDropped,   // none of it did
  kHalfKept,  // the first half of each file's unflushed bytes did, in write order
};
enum class NamesAtLoss {
  kKept,        // every creation, rename and removal since its directory's fsync
  kDropped,     // none of them
  kFirstHalf,   // the earlier half of them, in the order they were made
  kEveryOther,  // the second, fourth, sixth ... of them: a later one without an earlier
};

struct PowerLoss {
  DataAtLoss data;
  NamesAtLoss names;
};

// The program's POSIX disk over an in-memory file system that keeps what a
// disk keeps. File contents become durable when the file is flushed (fsync
// of the file); names (a file created, renamed or removed, a directory made)
// become durable when the directory that holds them is flushed. Everything
// else is pending, and a power loss keeps all, none or part of it.
//
// Points: every call that changes the file system or flushes it (an open
// that creates, write, fsync, chmod, chown, rename, unlink, mkdir) is one
// point. The power can be made to go right before a chosen point: that call
// and every later one then fail with EIO and change nothing, as a machine
// that has stopped would.
class SimulatedFs {
 public:
  virtual ~SimulatedFs() = default;

  // The program's disk, as SystemDisk() is, working on this file system.
  virtual platform::Disk& Disk() = 0;

  // Setting up, durable at once: a directory with all its parents, a file.
  virtual void AddDirectory(const std::string& path) = 0;
  virtual void AddFile(const std::string& path, const Bytes& bytes) = 0;

  // The power goes right before the `point`-th point from now (1 for the
  // very next one), losing unflushed changes as `loss` says.
  virtual void LosePowerAt(int point, PowerLoss loss) = 0;
  // The `point`-th point from now fails with EIO and changes nothing, as a
  // failing disk's call does; the calls after it go on as usual.
  virtual void FailPointAt(int point) = 0;
  // The power goes at once.
  virtual void LosePowerNow(PowerLoss loss) = 0;
  virtual bool PowerLost() const = 0;

  // The points passed since the start or the last call of LosePowerAt or
  // Reboot, each as "call path".
  virtual const std::vector<std::string>& Points() const = 0;

  // Starts again from what was on the disk when the power went: no open
  // files, no locks, nothing pending.
  virtual void Reboot() = 0;

  // Every regular file below `directory` as it is now, by path relative to
  // it ("backups/x.dat"); empty when there is no such directory.
  virtual std::map<std::string, Bytes> FilesBelow(const std::string& directory) const = 0;
};

// Null where the program's disk does not reach the system through a table of
// system calls that a test can replace (Windows).
std::unique_ptr<SimulatedFs> MakeSimulatedFs();

}  // namespace corvane::testing
