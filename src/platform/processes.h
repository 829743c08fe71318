#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // The files mapped into the process, where they can name a program that
  // the image path does not: a loader (wine's, or the dynamic linker run as
  // a command) maps the program it runs itself, so that its image is the
  // loader. They are read when the image is a known loader, and when the
  // process runs under another name than its image's and `matters()` says it
  // must be looked at closely (asked only then, as it may cost). Otherwise,
  // and on a system whose image path always names the program itself, the
  // list is empty. None when they cannot be read.
  virtual std::optional<std::vector<std::string>> MappedProgramPaths(
      const std::function<bool()>& matters) = 0;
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
  // Opens the process of an entry with the right to query limited
  // information only, not inheritable; null when the system refuses.
  virtual std::unique_ptr<OpenedProcess> Open(const ProcessEntry& entry) = 0;
};

// A snapshot of all processes of the system; null when it cannot be taken.
std::unique_ptr<ProcessSnapshot> TakeProcessSnapshot();

// The id of this program's own process.
std::uint32_t CurrentProcessId();

}  // namespace corvane::platform
