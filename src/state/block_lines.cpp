/*
 * Splits a state block's text into request lines and puts resolved paths in place of ROOT-relative
 * values. PathFileOf picks the file whose path keys apply; Resolve then repoints lines already
 * split, while Request rebuilds the text. Both keep a value as written when its resolver returns
 * nothing.
 */
#include "state/block_lines.h"

#include <optional>

#include "state/path_fields.h"

namespace corvane {

namespace {

// Whether a line is an entry of a path field of `file` whose value may have
// the ROOT-relative form.
bool IsRootRelativePath(const std::string& file, const RequestLine& line) {
  return !file.empty() && line.kind == RequestLine::Kind::kEntry &&
         line.value.starts_with(kRootMarker) && IsPathKey(file, line.name);
}

}  // namespace

void SplitBlockLines(const StateBlock& block, std::vector<RequestLine>& lines) {
  ForEachLine(block.text,
              [&lines](std::string_view line) { lines.push_back(ReadRequestLine(line)); });
}

std::string PathFileOf(const StateBlock& block) {
  if (block.command == "set-record") return block.arguments[0];
  if (block.command == "set-config") return "velkor.dat";
  if (block.command == "set-server") return "servers.dat";
  return {};
}

void RootRelativeValues::Resolve(const StateBlock& block, std::vector<RequestLine>& lines) {
  const std::string file = PathFileOf(block);
  for (RequestLine& line : lines) {
    if (!IsRootRelativePath(file, line)) continue;
    if (std::optional<std::string> path = ResolveRootRelativeValue(root_, line.value)) {
      // The line views the stored string, so texts_ is a deque: adding at its end leaves earlier
      // strings in place, where a growing vector could move them.
      line.value = texts_.emplace_back(std::move(*path));
    }
  }
}

std::string RootRelativeValues::Request(const StateBlock& block) const {
  const std::string file = PathFileOf(block);
  std::string text;
  for (const std::string_view line : block.Lines()) {
    const RequestLine read = ReadRequestLine(line);
    std::optional<std::string> path;
    if (IsRootRelativePath(file, read)) path = ResolveRootRelative(root_, read.value);
    if (path) {
      // The value is a view into the line, so the pointer difference is its offset: 7 in "Path =
      // x", which keeps the key and the blanks as written.
      const std::size_t at = static_cast<std::size_t>(read.value.data() - line.data());
      text.append(line.substr(0, at)).append(*path).append(line.substr(at + read.value.size()));
    } else {
      text.append(line);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace corvane
