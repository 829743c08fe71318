#include "edits/ban_event.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "native/native_codecs.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// A string field takes one length byte plus its capacity: Name fills 6 to 46, which puts the kind
// at 47, and Shell fills 57 to 217.
constexpr std::int32_t kUidOffset = 0;
constexpr std::int32_t kActiveOffset = 4;
constexpr std::int32_t kNameOffset = 6;
constexpr std::int32_t kNameCapacity = 40;
constexpr std::int32_t kKindOffset = 47;
constexpr std::int32_t kShellOffset = 57;
constexpr std::int32_t kShellCapacity = 160;
constexpr std::int32_t kOptionsOffset = 552;
constexpr std::uint8_t kIPBlockedKind = 5;
constexpr std::int32_t kLargestUid = std::numeric_limits<std::int32_t>::max();

struct EventScan {
  std::optional<std::size_t> managed;  // start of the managed event
  std::int32_t highest_uid = 0;        // UIDs are signed: 2^31 and above never count
};

// Needs a size that is a whole number of records, which the caller checks first; otherwise the
// last step would read past the end.
EventScan ScanEvents(const Bytes& old) {
  EventScan scan;
  for (std::size_t start = 0; start < old.size(); start += kEventRecordBytes) {
    const auto at = static_cast<std::int32_t>(start);
    const auto uid = static_cast<std::int32_t>(ReadNativeLongWord(old, at + kUidOffset));
    if (uid > scan.highest_uid) scan.highest_uid = uid;
    // The name is tested first, so the managed event may itself be active and of kind 5 without
    // being refused as a foreign one.
    if (EqualsIgnoreAsciiCase(ReadNativeString(old, at + kNameOffset, kNameCapacity),
                              kManagedEventName)) {
      if (scan.managed) throw ToolError("Duplicate managed firewall event.");
      scan.managed = start;
    } else if (old[start + kActiveOffset] != 0 && old[start + kKindOffset] == kIPBlockedKind) {
      throw ToolError("Another active IP Blocked event requires explicit migration.");
    }
  }
  return scan;
}

// Appends a zeroed record with the next UID and returns its start.
std::size_t AppendManagedEvent(Bytes& bytes, std::int32_t highest_uid) {
  // Tested before the addition below, which would overflow a signed 32-bit value.
  if (highest_uid == kLargestUid) throw ToolError("Event UID space exhausted.");
  const std::size_t start = bytes.size();
  bytes.resize(start + kEventRecordBytes, 0);
  WriteNativeNumber(bytes, static_cast<std::int32_t>(start) + kUidOffset, 4, kLargestUid,
                    std::to_string(highest_uid + 1), false);
  return start;
}

void RequireActiveAndShell(const EntryList& request) {
  if (request.Size() != 2 || !request.Contains("Active") || !request.Contains("Shell")) {
    throw ToolError("Firewall event request needs exactly Active and Shell.");
  }
}

}  // namespace

CommandLayout EventRecordLayout() {
  return CommandLayout{.Commands = "ban-event",
                       .RecordTypeName = "RecEvent",
                       .RecordBytes = static_cast<std::int32_t>(kEventRecordBytes),
                       .Fields = {
                           UnsignedLeaf("UID", kUidOffset, 4),
                           BooleanLeaf("Active", kActiveOffset),
                           ShortStringLeaf("Name", kNameOffset, kNameCapacity),
                           UnsignedLeaf("EventType", kKindOffset, 1),
                           ShortStringLeaf("Shell", kShellOffset, kShellCapacity),
                           UnsignedLeaf("Options", kOptionsOffset, 4),
                       }};
}

Bytes EditBanEvent(const Bytes& old, const EntryList& request) {
  if (old.size() % kEventRecordBytes != 0) throw ToolError("Unknown event record size.");
  const EventScan scan = ScanEvents(old);
  Bytes bytes = old;
  const std::size_t start =
      scan.managed ? *scan.managed : AppendManagedEvent(bytes, scan.highest_uid);
  const auto at = static_cast<std::int32_t>(start);

  // The name is rewritten even when it matched in another letter case.
  WriteNativeString(bytes, at + kNameOffset, kNameCapacity, kManagedEventName);
  bytes[start + kKindOffset] = kIPBlockedKind;

  RequireActiveAndShell(request);
  // Active first, then Shell, in whatever order the request gives them.
  for (const bool active : {true, false}) {
    for (const EntryList::Entry entry : request) {
      if (EqualsIgnoreAsciiCase(entry.key, "Active") != active) continue;
      OnEntry("fields", entry, [&] {
        if (active) {
          WriteNativeNumber(bytes, at + kActiveOffset, 1, 1, entry.value, true);
        } else {
          WriteNativeString(bytes, at + kShellOffset, kShellCapacity, entry.value);
        }
      });
    }
  }

  const std::uint32_t options = ReadNativeLongWord(bytes, at + kOptionsOffset) & ~std::uint32_t{1};
  WriteNativeNumber(bytes, at + kOptionsOffset, 4, 4294967295u, std::to_string(options), false);
  return bytes;
}

}  // namespace corvane
