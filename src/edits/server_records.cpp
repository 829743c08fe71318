/*
 * Edits server records in a copy of the file's bytes and describes the same record as a layout.
 * One field table drives both, so a place changed there changes for writing and for the layout
 * together. An edit checks the file size, finds the record by its protocol name, then looks up
 * each request entry in the table and writes it according to its value kind. The caller's old
 * bytes are never changed, and a refusal is thrown as a ToolError.
 */
#include "edits/server_records.h"

#include <optional>
#include <string>

#include "edits/ip_address.h"
#include "native/native_codecs.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The kind decides both how a value is checked and written and which leaf describes it. The two
// address kinds are stored as text, and kPort is a number that may not be zero.
enum class ServerValue { kFlag, kNumber, kText, kIPv4, kIPv6, kPort };

// Offsets count from the start of the record. A string takes one byte more than its capacity:
// IPv4Adapter at 1 with capacity 19 reaches up to 21, where IPv6Adapter begins. `largest` is used
// for flags, numbers and ports only.
struct ServerField {
  const char* key;
  std::int32_t offset;
  std::int32_t size;  // bytes of a number, capacity of a short string
  ServerValue value;
  std::uint64_t largest;
};

// The protocol name is kept out of the table below because it selects the record: a request entry
// naming it finds no field and is refused.
constexpr std::int32_t kProtocolOffset = 66;
constexpr std::int32_t kProtocolCapacity = 8;

// The settable fields of a server record; every other byte is kept.
constexpr ServerField kServerFields[] = {
    {"Active", 0, 1, ServerValue::kFlag, 1},
    {"IPv4Adapter", 1, 19, ServerValue::kIPv4, 0},
    {"IPv6Adapter", 21, 39, ServerValue::kIPv6, 0},
    {"AdapterType", 61, 1, ServerValue::kNumber, 2},
    {"Port", 75, 2, ServerValue::kPort, 65535},
    {"MaxAllowed", 77, 2, ServerValue::kNumber, 65535},
    {"MaxIPs", 79, 1, ServerValue::kNumber, 255},
    {"BanIP", 80, 1, ServerValue::kNumber, 255},
    {"BanSecs", 81, 2, ServerValue::kNumber, 65535},
    {"TimeOut", 83, 2, ServerValue::kNumber, 65535},
    {"CountryBlock", 85, 1, ServerValue::kFlag, 1},
    {"SendBlocked", 86, 1, ServerValue::kFlag, 1},
    {"WebRoot", 96, 80, ServerValue::kText, 0},
    {"SSLPort", 178, 2, ServerValue::kNumber, 65535},
};

// Later loops step by whole records and read inside each, so a partial last record must be refused
// first. An empty file passes.
void RequireWholeServerRecords(const Bytes& bytes) {
  if (bytes.size() % kServerRecordBytes != 0) throw ToolError("Unknown server record size.");
}

const ServerField* FindServerField(std::string_view key) {
  for (const ServerField& field : kServerFields) {
    if (EqualsIgnoreAsciiCase(key, field.key)) return &field;
  }
  return nullptr;
}

// Returns the record's byte offset, not its number: the second record gives kServerRecordBytes.
// The scan goes on after a match so that a second record with the same name is refused instead of
// the first being edited silently.
std::size_t SelectServerRecord(const Bytes& old, std::string_view protocol) {
  std::optional<std::size_t> selected;
  for (std::size_t start = 0; start < old.size(); start += kServerRecordBytes) {
    const auto at = static_cast<std::int32_t>(start);
    if (!EqualsIgnoreAsciiCase(ReadNativeString(old, at + kProtocolOffset, kProtocolCapacity),
                               protocol)) {
      continue;
    }
    if (selected) throw ToolError("Ambiguous native server protocol.");
    selected = start;
  }
  if (!selected) throw ToolError("Native server protocol not found.");
  return *selected;
}

void WriteServerField(Bytes& bytes, std::int32_t record, const ServerField& field,
                      std::string_view value) {
  const std::int32_t at = record + field.offset;
  switch (field.value) {
    case ServerValue::kFlag:
      WriteNativeNumber(bytes, at, field.size, field.largest, value, true);
      return;
    case ServerValue::kNumber:
      WriteNativeNumber(bytes, at, field.size, field.largest, value, false);
      return;
    case ServerValue::kPort:
      WriteNativeNumber(bytes, at, field.size, field.largest, value, false);
      // The check looks at the stored bytes, after the write, so it needs no parsing of its own.
      // Both must be zero: port 256 has one zero byte and passes. The value already written does
      // no harm, since the exception discards the working copy.
      if (bytes[static_cast<std::size_t>(at)] == 0 &&
          bytes[static_cast<std::size_t>(at) + 1] == 0) {
        throw ToolError("Port cannot be zero.");
      }
      return;
    case ServerValue::kIPv4:
      // An empty value skips the address check and is written as an empty string, which lets a
      // request clear the adapter.
      if (!value.empty() && !TryParseIPv4(value)) throw ToolError("Invalid IPv4 adapter.");
      break;
    case ServerValue::kIPv6:
      if (!value.empty() && !TryParseIPv6(value)) throw ToolError("Invalid IPv6 adapter.");
      break;
    case ServerValue::kText:
      break;
  }
  WriteNativeString(bytes, at, field.size, value);
}

// The leaf carries place and size only; limits such as `largest` or the ban on port zero are not
// part of the layout.
TLeaf ServerFieldLeaf(const ServerField& field) {
  switch (field.value) {
    case ServerValue::kFlag:
      return BooleanLeaf(field.key, field.offset);
    case ServerValue::kNumber:
    case ServerValue::kPort:
      return UnsignedLeaf(field.key, field.offset, field.size);
    case ServerValue::kText:
    case ServerValue::kIPv4:
    case ServerValue::kIPv6:
      break;
  }
  return ShortStringLeaf(field.key, field.offset, field.size);
}

}  // namespace

CommandLayout ServerRecordLayout() {
  CommandLayout layout{.Commands = "set-server disable-servers",
                       .RecordTypeName = "ServerInfoRecord",
                       .RecordBytes = static_cast<std::int32_t>(kServerRecordBytes)};
  for (const ServerField& field : kServerFields) layout.Fields.push_back(ServerFieldLeaf(field));
  // Protocol is added by hand because the table lacks it. It comes last although its offset lies
  // between AdapterType and Port, so the leaves are not in offset order.
  layout.Fields.push_back(ShortStringLeaf("Protocol", kProtocolOffset, kProtocolCapacity));
  return layout;
}

Bytes DisableServers(const Bytes& old) {
  RequireWholeServerRecords(old);
  Bytes bytes = old;
  // Byte 0 of a record is the Active flag in the table, so moving that field means changing this
  // loop too.
  for (std::size_t start = 0; start < bytes.size(); start += kServerRecordBytes) bytes[start] = 0;
  return bytes;
}

// Entries are applied in request order, so a later entry for the same field would overwrite an
// earlier one. The copy is returned only after the loop, and an exception leaving it gives the
// caller no half-edited record.
Bytes EditServerRecord(const Bytes& old, std::string_view protocol, const EntryList& request) {
  RequireWholeServerRecords(old);
  const auto record = static_cast<std::int32_t>(SelectServerRecord(old, protocol));
  Bytes bytes = old;
  for (const EntryList::Entry entry : request) {
    OnEntry("fields", entry, [&] {
      const ServerField* field = FindServerField(entry.key);
      if (field == nullptr) throw ToolError("Unqualified native server field.");
      WriteServerField(bytes, record, *field, entry.value);
    });
  }
  return bytes;
}

}  // namespace corvane
