#pragma once

// The request files (src/request): the INI-like files that the write
// commands read (one [Fields] section, or [Match], [Fields] and [Options])
// and the ordered entry list (entry_list.h) they become. It may use the
// platform seam only.

#include <cstdint>
#include <string>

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

}  // namespace corvane
