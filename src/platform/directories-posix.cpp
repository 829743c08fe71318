#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/directories.h"
#include "platform/posix_handles.h"

namespace corvane::platform {
namespace {

// Final path names as long as this do not fit the buffer the Windows build
// uses; both ports refuse them the same way.
constexpr std::size_t kFinalPathCapacity = 32768;

std::optional<std::string> CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (PortPosixCalls().Getcwd(buffer.data(), buffer.size()) != nullptr)
      return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() >= kFinalPathCapacity) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::optional<std::string> ExpandFullPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string absolute = path;
  if (path.front() != '/') {
    std::optional<std::string> current = CurrentDirectory();
    if (!current || current->empty() || current->front() != '/') return std::nullopt;
    absolute = *current + "/" + path;
  }
  // Segments are resolved on the text alone; ".." never climbs above "/".
  std::vector<std::string_view> segments;
  std::string_view rest = absolute;
  while (!rest.empty()) {
    const std::size_t end = rest.find('/');
    const std::string_view segment = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string expanded;
  for (std::string_view segment : segments) {
    expanded += '/';
    expanded += segment;
  }
  // A trailing delimiter stays, as the Windows expansion keeps it.
  if (expanded.empty() || path.back() == '/') expanded += '/';
  return expanded;
}

FinalPath FinalPathName(const std::string& path) {
  // O_PATH asks for no access at all: the open only proves the object exists.
  Descriptor object(PortPosixCalls().Open(path.c_str(), O_PATH | O_CLOEXEC, 0));
  if (!object.valid()) return {FinalPathStatus::kCannotOpen, {}};
  std::unique_ptr<char, decltype(&std::free)> resolved(
      PortPosixCalls().Realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return {FinalPathStatus::kNoFinalPath, {}};
  std::string text(resolved.get());
  if (text.size() >= kFinalPathCapacity) return {FinalPathStatus::kNoFinalPath, {}};
  return {FinalPathStatus::kResolved, text};
}

bool IsExistingDirectory(const std::string& path) {
  struct stat st;
  return PortPosixCalls().Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsDriveRoot(const std::string& path) { return path == "/"; }

std::size_t FindDirectoryPartEnd(const std::string& path) { return path.rfind('/'); }

}  // namespace corvane::platform
