#pragma once

// The request files (src/request): the INI-like files that the write
// commands read (one [Fields] section, or [Match], [Fields] and [Options])
// and the ordered entry list (entry_list.h) they become. It may use the
// platform seam only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "request/byte_search.h"
#include "request/entry_list.h"

namespace corvane {

// The longest request text, counted as its lines each followed by CR LF.
constexpr std::uint64_t kRequestTextLimit = 65536;

// A request of one [Fields] section of key=value entries; the list holds at
// least one entry. Any malformed line raises ToolError.
EntryList ParseFieldsRequest(const std::string& path);

// A request of the sections [Match], [Fields] and [Options], each at most
// once and in any order, their entries appended to the caller's lists. Fields
// must hold at least one entry. On a refusal the lists keep the entries
// appended before the failing line.
void ParseSectionRequest(const std::string& path, EntryList& match, EntryList& fields,
                         EntryList& options);

// One line of a request as both parsers read it, split once: skipped (blank
// or a comment), a section header, or an entry. Views of the line given.
struct RequestLine {
  enum class Kind { kSkipped, kSection, kEntry } kind = Kind::kSkipped;
  std::size_t raw_size = 0;  // the line as given, before trimming
  std::string_view text;     // the line trimmed
  // A section's name between its brackets (as written, not trimmed: "[ fields ]"
  // names no section), or an entry's trimmed key: empty for a line that is no
  // key=value entry.
  std::string_view name;
  std::string_view value;  // an entry's trimmed value
  // Whether this is a section header naming `section` (lower case), without
  // regard to case.
  bool IsSection(std::string_view section) const;
};

// A line holding "=" at its second character or later, split there; both
// sides trimmed. The key is never empty, since the line starts with a
// non-blank.
inline bool SplitEntryLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::size_t equals = FindByte(line, '=');
  if (equals == line.size() || equals == 0) return false;
  key = TrimBlanksAndControls(line.substr(0, equals));
  value = TrimBlanksAndControls(line.substr(equals + 1));
  return true;
}

inline bool RequestLine::IsSection(std::string_view section) const {
  return kind == Kind::kSection && EqualsIgnoreAsciiCase(name, section);
}

// (Inline, with the split of an entry: every line of every request of a
// document is read. The parts are worked out in locals and the result made
// once at the end: a line read back from the result half written stalls
// the processor, once per line of a document of a million.)
inline RequestLine ReadRequestLine(std::string_view raw) {
  using Kind = RequestLine::Kind;
  const std::string_view line = TrimBlanksAndControls(raw);
  if (line.empty() || line.front() == ';' || line.front() == '#') {
    return {Kind::kSkipped, raw.size(), line, {}, {}};
  }
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    return {Kind::kSection, raw.size(), line, line.substr(1, line.size() - 2), {}};
  }
  std::string_view name;
  std::string_view value;
  SplitEntryLine(line, name, value);
  return {Kind::kEntry, raw.size(), line, name, value};
}

// How a parse keeps the entries of the lines it is given: copied, or as
// views of the lines' text (AppendViewIfNew), for a reader whose text
// outlives every use of the lists.
enum class EntryText { kCopied, kViewed };

// ParseSectionRequest on the lines of a request already read, decoded and
// split by ReadRequestLine (one carried inside a larger text, which its
// reader looks at itself first): the same rules, messages and size bound,
// the text counted as these lines each followed by CR LF.
void ParseSectionRequestLines(const std::vector<RequestLine>& lines, EntryList& match,
                              EntryList& fields, EntryList& options,
                              EntryText text = EntryText::kCopied);

}  // namespace corvane
