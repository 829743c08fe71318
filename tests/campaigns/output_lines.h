#pragma once

#include <string>
#include <vector>

namespace corvane::campaigns {

// The lines of a program's output, each without its CR LF. Text after the
// last CR LF, if any, becomes a last line of its own.
std::vector<std::string> SplitLines(const std::string& text);

// Whether every line of `text` ends with CR LF and holds no other CR or LF.
bool HasOnlyCrLfLines(const std::string& text);

// `text` with the names of the campaigns' temporary directories replaced by
// "TMP" and transaction ids by "ID", so that messages that name files count
// as one outcome.
std::string WithoutRunNames(const std::string& text);

// The value of the first line "KEY=value", empty when there is none.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key);

}  // namespace corvane::campaigns
