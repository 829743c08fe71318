#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layout/command_layout.h"
#include "platform/bytes.h"
#include "platform/output.h"
#include "request/entry_list.h"
#include "write/fixed_dat_files.h"

namespace corvane {

// archive.dat: headerless RecArchive records, keyed by (operating-system
// type, extension).
constexpr std::size_t kArchiveRecordBytes = kArchiveDat.record_bytes;

// The record layout get-archive and set-archive use: every field, at the
// places they read and write it.
CommandLayout ArchiveRecordLayout();

// The extension in upper case: one to four letters or digits.
std::string NormalizeArchiveExtension(std::string_view text);

// "Windows" 0, "Linux" 1, "macOS" 2, "All" 3, in any ASCII case. "All" is a
// type of its own; it never stands in for the others.
std::uint8_t ParseOSType(std::string_view text);

// The start of the one record of type `os_type` whose extension equals `ext`
// (ASCII case ignored), or none.
std::optional<std::size_t> FindArchiveRecord(const Bytes& bytes, std::string_view ext,
                                             std::uint8_t os_type);

// The nine get-archive lines of the record at `start`.
void PrintArchiveRecord(const Bytes& bytes, std::size_t start, Output& out);

// Writes the request's fields into the record of (`ext`, `os_type`),
// appending a new record when none exists. Type and extension of an existing
// record are never changed. A refusal may leave `bytes` partly changed, so
// callers edit a copy of what they read.
void ApplyArchiveRequest(Bytes& bytes, std::string_view ext, std::uint8_t os_type,
                         const EntryList& request);

}  // namespace corvane
