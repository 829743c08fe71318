#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/directory_listing.h"
#include "platform/posix_handles.h"

namespace corvane::platform {
namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return S_ISREG(mode) ? EntryKind::kRegularFile : EntryKind::kOther;
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
  DirectoryStream dir(path);
  if (dir.get() == nullptr) return std::nullopt;
  PosixCalls& calls = PortPosixCalls();
  std::vector<DirectoryEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* item = calls.Readdir(dir.get());
    // The end of the list leaves errno untouched; a failure sets it.
    if (item == nullptr) {
      if (errno != 0) return std::nullopt;
      return entries;
    }
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    struct stat st;
    // Relative to the open directory and without following a link, so the
    // entry described is the one listed even if the path is renamed meanwhile.
    if (calls.Fstatat(calls.Dirfd(dir.get()), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // removed since it was listed
      return std::nullopt;
    }
    DirectoryEntry entry;
    entry.name = item->d_name;
    entry.kind = KindOf(st.st_mode);
    entry.bytes =
        entry.kind == EntryKind::kRegularFile ? static_cast<std::uint64_t>(st.st_size) : 0;
    entry.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    entries.push_back(std::move(entry));
  }
}

}  // namespace corvane::platform
