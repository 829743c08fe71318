#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane::platform {

// One entry of a process snapshot.
struct ProcessEntry {
  std::uint32_t id = 0;
  std::string name;  // the executable's file name as the system lists it, 8-bit text
};

// A process opened for limited query, released when the object goes away.
class OpenedProcess {
 public:
  virtual ~OpenedProcess() = default;
  // The full path of the process's executable image in ordinary (drive-letter)
  // form; empty when the system cannot give it.
  virtual std::optional<std::string> ImagePath() = 0;
};

enum class SnapshotStep {
  kEntry,      // the entry was read
  kEndOfList,  // no further entry: the list is complete
  kFailed,     // no further entry for another reason
};

// The list of processes as it was when the snapshot was taken, read first to
// next; the snapshot is released when the object goes away.
class ProcessSnapshot {
 public:
  virtual ~ProcessSnapshot() = default;
  // Reads the first entry; false when it cannot be read.
  virtual bool First(ProcessEntry& entry) = 0;
  virtual SnapshotStep Next(ProcessEntry& entry) = 0;
  // Opens the process with the right to query limited information only, not
  // inheritable; null when the system refuses.
  virtual std::unique_ptr<OpenedProcess> Open(std::uint32_t id) = 0;
};

// A snapshot of all processes of the system; null when it cannot be taken.
std::unique_ptr<ProcessSnapshot> TakeProcessSnapshot();

// The id of this program's own process.
std::uint32_t CurrentProcessId();

}  // namespace corvane::platform
