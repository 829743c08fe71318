#pragma once

#include <string>
#include <vector>

#include "support/command.h"

namespace corvane::campaigns {

// The lines of a program's output: test support's SplitLines, which marks a
// last line without its CR LF. The programs end every line with CR LF, and a
// campaign that meets such a line fails it anyway (HasOnlyCrLfLines, or a
// comparison of whole lines).
using testing::SplitLines;

// Whether every line of `text` ends with CR LF and holds no other CR or LF.
bool HasOnlyCrLfLines(const std::string& text);

// `text` with the names of the campaigns' temporary directories replaced by
// "TMP" and transaction ids by "ID", so that messages that name files count
// as one outcome.
std::string WithoutRunNames(const std::string& text);

// The value of the first line "KEY=value", empty when there is none.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key);

}  // namespace corvane::campaigns
