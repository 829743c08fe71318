#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The byte size of one record of the catalogued DAT file `file_name` of the
// installation at the resolved `root`, from the layout its records.112
// declares. Refuses what ResolveDat refuses (a name outside the catalog, a
// file of personal data, a type that cannot describe a record) with its
// messages; the profile and configuration image are loaded and checked too.
std::int32_t RecordSizeOf(const std::string& root, const std::string& file_name);

// The same size from records.112 alone, without the profile or velkor.dat:
// for a reader that must not depend on velkor.dat being there (the recovery
// of a transaction that may have left it absent). Refuses a name outside the
// catalog, a file of personal data and a type that cannot describe a record.
std::int32_t DeclaredRecordSizeOf(const std::string& root, const std::string& file_name);

}  // namespace corvane
