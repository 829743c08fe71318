#include "install/offline.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "install/offline_walk.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

constexpr std::string_view kVelkorProgramNames[] = {
    "vis.exe", "velkor.exe", "vtool.exe", "vedit.exe", "upgrade.exe",
};

bool IsVelkorProgramName(const std::string& lowered_name) {
  for (std::string_view program : kVelkorProgramNames) {
    if (lowered_name == program) return true;
  }
  return false;
}

// A name with a delimiter in it cannot name a file directly in ROOT.
bool NamesFileInRoot(const std::string& root, const std::string& lowered_name) {
  if (lowered_name.empty()) return false;
  for (char c : lowered_name) {
    if (platform::IsPathDelimiter(c)) return false;
  }
  return platform::IsExistingFile(platform::JoinPath(root, lowered_name));
}

// ROOT itself or anything below it; the delimiter after ROOT keeps C:\bbs2
// from counting as inside C:\bbs.
bool IsAtOrBelowRoot(const std::string& directory, const std::string& root) {
  if (EqualsIgnoreAsciiCase(directory, root)) return true;
  const std::string prefix = platform::JoinPath(root, "");
  return directory.size() >= prefix.size() &&
         EqualsIgnoreAsciiCase(std::string_view(directory).substr(0, prefix.size()), prefix);
}

// The image path up to its last delimiter, without it; an image directly in
// a drive root keeps the delimiter, so that its directory is that root and
// not the drive's current directory (or, on POSIX, an empty text).
std::string ProcessDirectory(const std::string& image_path) {
  const std::size_t end = platform::FindDirectoryPartEnd(image_path);
  if (end == std::string::npos) return std::string();
  const std::string with_delimiter = image_path.substr(0, end + 1);
  if (platform::IsDriveRoot(with_delimiter)) return with_delimiter;
  return image_path.substr(0, end);
}

// What resolving a process directory gave: the resolved directory, or the
// message of the failure.
struct Resolution {
  std::string resolved;
  std::optional<std::string> failure;
};

Resolution ResolveProcessDirectory(const std::string& directory) {
  try {
    return {ResolveRoot(directory), std::nullopt};
  } catch (const ToolError& error) {
    return {std::string(), error.Message()};
  }
}

// Steps 6 and 7 for a directory that a program of the process lies in.
void JudgeProcessDirectory(const std::string& root, const std::string& directory,
                           const Resolution& resolution,
                           const std::function<bool()>& is_candidate) {
  if (resolution.failure) {
    // The one place a failure is dropped: an unresolvable directory of a
    // process that is neither a candidate nor inside ROOT cannot block.
    if (is_candidate() || IsAtOrBelowRoot(directory, root)) throw ToolError(*resolution.failure);
    return;
  }
  if (IsAtOrBelowRoot(resolution.resolved, root)) {
    throw ToolError("An executable from this root is running; stop it before writing.");
  }
}

// The directories of mapped files, each resolved once in a walk: the
// processes of one loader map much the same libraries.
using MappedDirectories = std::map<std::string, Resolution>;

// A program run through a loader lies where the loader mapped it from; each
// of those files is judged as the image is. They can only add reasons to
// refuse.
void CheckMappedPrograms(const std::string& root, platform::OpenedProcess& process,
                         const std::function<bool()>& is_candidate,
                         MappedDirectories& directories) {
  const std::optional<std::vector<std::string>> mapped = process.MappedProgramPaths(is_candidate);
  if (!mapped) {
    if (is_candidate()) throw ToolError("Cannot determine a candidate process path.");
    return;
  }
  for (const std::string& path : *mapped) {
    const std::string directory = ProcessDirectory(path);
    auto known = directories.find(directory);
    if (known == directories.end()) {
      known = directories.emplace(directory, ResolveProcessDirectory(directory)).first;
    }
    JudgeProcessDirectory(root, directory, known->second, is_candidate);
  }
}

void CheckProcess(const std::string& root, platform::ProcessSnapshot& snapshot,
                  const platform::ProcessEntry& entry, MappedDirectories& mapped_directories) {
  const std::string name = AsciiLower(entry.name);
  // Whether the process matters even though it cannot be examined; decided
  // only when asked, and once, as most processes never need it.
  std::optional<bool> candidate;
  const std::function<bool()> is_candidate = [&] {
    if (!candidate) candidate = IsVelkorProgramName(name) || NamesFileInRoot(root, name);
    return *candidate;
  };
  const std::unique_ptr<platform::OpenedProcess> process = snapshot.Open(entry);
  if (!process) {
    if (is_candidate()) throw ToolError("Cannot inspect a candidate Velkor process.");
    return;
  }
  const std::optional<std::string> image = process->ImagePath();
  if (!image) {
    if (is_candidate()) throw ToolError("Cannot determine a candidate process path.");
    return;
  }
  const std::string directory = ProcessDirectory(*image);
  JudgeProcessDirectory(root, directory, ResolveProcessDirectory(directory), is_candidate);
  CheckMappedPrograms(root, *process, is_candidate, mapped_directories);
}

}  // namespace

void RequireOfflineIn(const std::string& root, platform::ProcessSnapshot* snapshot,
                      std::uint32_t own_id) {
  if (snapshot == nullptr) throw ToolError("Cannot enumerate processes.");
  platform::ProcessEntry entry;
  if (!snapshot->First(entry)) throw ToolError("Cannot read the process snapshot.");
  MappedDirectories mapped_directories;
  for (;;) {
    if (entry.id != 0 && entry.id != own_id) {
      CheckProcess(root, *snapshot, entry, mapped_directories);
    }
    switch (snapshot->Next(entry)) {
      case platform::SnapshotStep::kEntry:
        break;
      case platform::SnapshotStep::kEndOfList:
        return;
      case platform::SnapshotStep::kFailed:
        throw ToolError("Process enumeration ended unexpectedly.");
    }
  }
}

void RequireOffline(const std::string& root) {
  const std::unique_ptr<platform::ProcessSnapshot> snapshot = platform::TakeProcessSnapshot();
  RequireOfflineIn(root, snapshot.get(), platform::CurrentProcessId());
}

}  // namespace corvane
