#pragma once

#include <string>

namespace corvane::testing {

// The text of a reference records file, "qualification/A49/records.112" for
// release "A49".
std::string ReferenceRecordsText(const std::string& release);

// `text` with its one occurrence of `from` replaced by `to`; a fixture whose
// anchor is missing or ambiguous throws, so a mutation never silently
// becomes no change.
std::string ReplacedOnce(const std::string& text, const std::string& from, const std::string& to);

// Mutations of the A49 text, each changing one thing about one type:
// SysopName one byte later (a Gap byte before it, the filler one shorter),
// RecConfig one byte longer, ServerInfoRecord.SSLPort four bytes wide (the
// filler two shorter), RecArchive.Description renamed Summary, and
// RecSecurity made unstorable by an AnsiString member.
std::string A49WithSysopNameMoved();
std::string A49WithLongerConfig();
std::string A49WithWideSslPort();
std::string A49WithArchiveDescriptionRenamed();
std::string A49WithUnstorableSecurity();

}  // namespace corvane::testing
