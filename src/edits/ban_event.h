#pragma once

#include <cstddef>

#include "layout/command_layout.h"
#include "platform/bytes.h"
#include "request/entry_list.h"
#include "write/fixed_dat_files.h"

namespace corvane {

// event.dat: headerless RecEvent records.
constexpr std::size_t kEventRecordBytes = kEventDat.record_bytes;

// The one managed event, of the IP Blocked kind.
constexpr const char* kManagedEventName = "Firewall Ban PowerShell";

// The record layout ban-event uses: the fields it reads and writes, at their
// places.
CommandLayout EventRecordLayout();

// The bytes with the managed event created or updated from a request of
// exactly the keys Active and Shell. An existing managed event keeps its UID
// and place; a new one is appended with the highest UID + 1. Refuses to work
// beside another active IP Blocked event.
Bytes EditBanEvent(const Bytes& old, const EntryList& request);

}  // namespace corvane
