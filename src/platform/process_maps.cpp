#include "platform/process_maps.h"

#include <algorithm>

namespace corvane::platform {
namespace {

// A line is "ADDRESSES PERMS OFFSET DEVICE INODE", each field followed by
// one blank, then blanks that pad to a column, then the name (which may hold
// blanks itself); mappings of no file end after the padding.
std::string_view NameField(std::string_view line) {
  for (int field = 0; field < 5; ++field) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    line.remove_prefix(blank + 1);
  }
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// The kernel writes a newline in a name as \012, and leaves every other
// byte, a backslash too, as it is.
std::string Unescaped(std::string_view name) {
  constexpr std::string_view kNewline = "\\012";
  std::string text;
  text.reserve(name.size());
  while (!name.empty()) {
    if (name.substr(0, kNewline.size()) == kNewline) {
      text.push_back('\n');
      name.remove_prefix(kNewline.size());
    } else {
      text.push_back(name.front());
      name.remove_prefix(1);
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> MappedFilesIn(std::string_view listing) {
  std::vector<std::string> files;
  while (!listing.empty()) {
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    const std::string_view name = NameField(listing.substr(0, end));
    listing.remove_prefix(std::min(end + 1, listing.size()));
    if (name.empty() || name.front() != '/') continue;
    // A file's mappings mostly follow one another; the search catches the
    // rest.
    if (!files.empty() && files.back() == name) continue;
    std::string file =
        name.find('\\') == std::string_view::npos ? std::string(name) : Unescaped(name);
    if (std::find(files.begin(), files.end(), file) == files.end()) {
      files.push_back(std::move(file));
    }
  }
  return files;
}

}  // namespace corvane::platform
