#pragma once

#include <cstdint>
#include <string_view>

#include "layout/command_layout.h"
#include "platform/bytes.h"
#include "request/entry_list.h"
#include "write/fixed_dat_files.h"

namespace corvane {

// servers.dat: headerless ServerInfoRecord records.
constexpr std::size_t kServerRecordBytes = kServersDat.record_bytes;

// The record layout these commands use: every settable field and the
// protocol name, at the places they read and write them.
CommandLayout ServerRecordLayout();

// The bytes with every record switched off (byte 0 of each set to 0).
Bytes DisableServers(const Bytes& old);

// The bytes with the request's fields written into the one record whose
// protocol name equals `protocol` (ASCII case ignored). Bytes that no entry
// names stay as read; the protocol name itself is never written.
Bytes EditServerRecord(const Bytes& old, std::string_view protocol, const EntryList& request);

}  // namespace corvane
