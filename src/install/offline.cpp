#include "install/offline.h"

#include <string_view>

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

void CheckProcess(const std::string& root, platform::ProcessSnapshot& snapshot,
                  const platform::ProcessEntry& entry) {
  const std::string name = AsciiLower(entry.name);
  // Whether the process matters even though it cannot be examined; asked
  // only then, as most processes can be.
  const auto is_candidate = [&] {
    return IsVelkorProgramName(name) || NamesFileInRoot(root, name);
  };
  const std::unique_ptr<platform::OpenedProcess> process = snapshot.Open(entry.id);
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
  std::string resolved;
  try {
    resolved = ResolveRoot(directory);
  } catch (const ToolError&) {
    // The one place a failure is dropped: an unresolvable directory of a
    // process that is neither a candidate nor inside ROOT cannot block.
    if (is_candidate() || IsAtOrBelowRoot(directory, root)) throw;
    return;
  }
  if (IsAtOrBelowRoot(resolved, root)) {
    throw ToolError("An executable from this root is running; stop it before writing.");
  }
}

}  // namespace

void RequireOfflineIn(const std::string& root, platform::ProcessSnapshot* snapshot,
                      std::uint32_t own_id) {
  if (snapshot == nullptr) throw ToolError("Cannot enumerate processes.");
  platform::ProcessEntry entry;
  if (!snapshot->First(entry)) throw ToolError("Cannot read the process snapshot.");
  for (;;) {
    if (entry.id != 0 && entry.id != own_id) CheckProcess(root, *snapshot, entry);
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
