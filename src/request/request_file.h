#pragma once

// The request files (src/request): the INI-like files that the write
// commands read (one [Fields] section, or [Match], [Fields] and [Options])
// and the ordered entry list (entry_list.h) they become. It may use the
// platform seam only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// ParseSectionRequest on the lines of a request already read and decoded
// (one carried inside a larger text): the same rules, messages and size
// bound, the text counted as these lines each followed by CR LF.
void ParseSectionRequestLines(const std::vector<std::string_view>& lines, EntryList& match,
                              EntryList& fields, EntryList& options);

// One line of a request as both parsers read it: skipped (blank or a
// comment), a section header with its name in lower case, or an entry with
// its trimmed key. A line that is none of these is an entry without a key.
struct RequestLine {
  enum class Kind { kSkipped, kSection, kEntry } kind = Kind::kSkipped;
  std::string name;  // the section's lowered name, or the entry's key
};
RequestLine ReadRequestLine(std::string_view line);

}  // namespace corvane
