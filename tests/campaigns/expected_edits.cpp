/*
 * Computes the content a data file must have after a write command, and writes the files the
 * campaigns start from. The edit functions take the file by value, find a record or field, change
 * it and return the whole file, so bytes outside the edit stay as they were. The .dat files under
 * data are treated as plain runs of fixed-size records without a header, and strings in them as a
 * length byte followed by characters. A lookup that finds nothing throws, except for the managed
 * event, which is appended.
 */
#include "expected_edits.h"

#include <stdexcept>

#include "install/profiles.h"
#include "platform/ascii.h"
#include "support/record_bytes.h"

namespace corvane::campaigns {

using testing::GetUnsigned;
using testing::PutString;
using testing::PutUnsigned;

namespace {

// These sizes are the loop steps below. A remainder shorter than one record is never visited and
// stays unchanged.
constexpr std::size_t kServerBytes = 384;
constexpr std::size_t kEventBytes = 640;
constexpr std::size_t kArchiveBytes = 281;

// The stored length is capped at the capacity, so a corrupt length byte cannot pull in the next
// field. Only the length byte is bounds-checked; the caller must pass a record that holds the full
// field.
std::string StringAt(const Bytes& bytes, std::size_t offset, std::size_t capacity) {
  const std::size_t length = std::min<std::size_t>(bytes.at(offset), capacity);
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1,
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1 + length));
}

// Does no bounds check: the callers' loop conditions guarantee that start + size lies within the
// file.
Bytes RecordAt(const Bytes& bytes, std::size_t start, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
               bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
}

// Overwrites in place and never grows the file, so room for the record must exist already.
void PutRecord(Bytes& bytes, std::size_t start, const Bytes& record) {
  std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
}

}  // namespace

Bytes WithConfigText(Bytes config, const std::string& field, const std::string& value) {
  const DataProfile& profile = Profile(testing::ReleaseIndex("A49"));
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    // Offset and size come from the A49 profile, so the bytes passed in must be of that release.
    if (EqualsIgnoreAsciiCase(profile.Fields[i].Name, field)) {
      PutString(config, static_cast<std::size_t>(profile.Fields[i].Offset),
                static_cast<std::size_t>(profile.Fields[i].Size), value);
      return config;
    }
  }
  throw std::invalid_argument("no A49 field " + field);
}

Bytes WithServerPort(Bytes servers, const std::string& protocol, std::uint16_t port) {
  for (std::size_t start = 0; start + kServerBytes <= servers.size(); start += kServerBytes) {
    Bytes record = RecordAt(servers, start, kServerBytes);
    // The protocol's length byte is at 66 and its characters at 67 to 74, which puts the two-byte
    // port directly behind it at 75.
    if (EqualsIgnoreAsciiCase(StringAt(record, 66, 8), protocol)) {
      PutUnsigned(record, 75, 2, port);
      PutRecord(servers, start, record);
      return servers;
    }
  }
  throw std::invalid_argument("no server record " + protocol);
}

Bytes WithServersDisabled(Bytes servers) {
  for (std::size_t start = 0; start + kServerBytes <= servers.size(); start += kServerBytes) {
    // The enabled flag is the first byte of a record, so for four servers the bytes at 0, 384, 768
    // and 1152 are cleared.
    servers[start] = 0;
  }
  return servers;
}

Bytes WithBanEvent(Bytes events, bool active, const std::string& shell) {
  // The file size stands for "not found": no record can start there, and it is also where an
  // appended one goes.
  std::size_t managed = events.size();
  std::int64_t highest = 0;
  for (std::size_t start = 0; start + kEventBytes <= events.size(); start += kEventBytes) {
    const Bytes record = RecordAt(events, start, kEventBytes);
    // Read as signed 32-bit, so a stored 0xFFFFFFFF counts as -1 and does not raise the maximum.
    highest = std::max<std::int64_t>(highest, static_cast<std::int32_t>(GetUnsigned(record, 0, 4)));
    if (EqualsIgnoreAsciiCase(StringAt(record, 6, 40), kManagedEventName)) managed = start;
  }
  Bytes record(kEventBytes, 0);
  if (managed == events.size()) {
    events.resize(events.size() + kEventBytes, 0);
    // One above the highest UID, not the record count: events 1, 2 and 7 give the new one 8.
    PutUnsigned(record, 0, 4, static_cast<std::uint64_t>(highest + 1));
  } else {
    // Starting from the existing record keeps its UID and every byte not set below.
    record = RecordAt(events, managed, kEventBytes);
  }
  PutUnsigned(record, 4, 1, active ? 1 : 0);
  PutString(record, 6, 40, kManagedEventName);
  PutUnsigned(record, 47, 1, 5);
  PutString(record, 57, 160, shell);
  // Clears only the lowest bit, so 3 becomes 2 and 2 stays 2. A new record is all zero here and is
  // unaffected.
  PutUnsigned(record, 552, 4, GetUnsigned(record, 552, 4) & ~std::uint64_t{1});
  PutRecord(events, managed, record);
  return events;
}

Bytes WithEventShell(Bytes events, const std::string& name, const std::string& shell) {
  for (std::size_t start = 0; start + kEventBytes <= events.size(); start += kEventBytes) {
    Bytes record = RecordAt(events, start, kEventBytes);
    // Unlike the other lookups this one is case-sensitive, and the first match wins.
    if (StringAt(record, 6, 40) == name) {
      PutString(record, 57, 160, shell);
      PutRecord(events, start, record);
      return events;
    }
  }
  throw std::invalid_argument("no event " + name);
}

Bytes WithArchiveDescription(Bytes archives, const std::string& extension, std::uint8_t os_type,
                             const std::string& description) {
  for (std::size_t start = 0; start + kArchiveBytes <= archives.size(); start += kArchiveBytes) {
    Bytes record = RecordAt(archives, start, kArchiveBytes);
    // Both tests are needed: with type 1 and "ZIP", the record at 0 has the extension but type 0,
    // so the one at 281 is edited.
    if (record[0] == os_type && EqualsIgnoreAsciiCase(StringAt(record, 33, 4), extension)) {
      PutString(record, 2, 30, description);
      PutRecord(archives, start, record);
      return archives;
    }
  }
  throw std::invalid_argument("no archive record " + extension);
}

void WriteCampaignDats(const testing::Installation& install, bool managed_event) {
  using testing::ArchiveRecord;
  using testing::Concatenate;
  using testing::EventRecord;
  using testing::ServerRecord;
  install.WriteFile(
      "data/servers.dat",
      Concatenate({ServerRecord({.protocol = "TELNET", .port = 23, .ipv4 = "0.0.0.0"}),
                   ServerRecord({.protocol = "SSH", .port = 22, .ipv4 = "0.0.0.0", .ipv6 = "::"}),
                   ServerRecord({.protocol = "HTTP",
                                 .port = 80,
                                 .ipv4 = "192.168.10.5",
                                 .ssl_port = 443,
                                 .web_root = "/srv/http"}),
                   ServerRecord({.protocol = "FTP", .active = false, .port = 21})}));
  // The gap before UID 7 tells "highest plus one" apart from "count plus one". "Old blocker"
  // shares type 5 with the managed event, so only the name distinguishes them.
  Bytes events = Concatenate(
      {EventRecord({.uid = 1, .name = "Nightly maintenance", .type = 1, .shell = "pack /all"}),
       EventRecord({.uid = 2, .active = false, .name = "Mail poll", .type = 2, .shell = "poll"}),
       EventRecord({.uid = 7, .active = false, .name = "Old blocker", .type = 5, .options = 3})});
  if (managed_event) {
    const Bytes managed = EventRecord(
        {.uid = 9, .name = kManagedEventName, .type = 5, .shell = "ban.cmd", .options = 2});
    events.insert(events.end(), managed.begin(), managed.end());
  }
  install.WriteFile("data/event.dat", events);
  install.WriteFile("data/archive.dat",
                    Concatenate({ArchiveRecord({.os_type = 0,
                                                .description = "ZIP (Windows)",
                                                .extension = "ZIP",
                                                .pack = "zip -9 -j -q %1 @%2",
                                                .unpack = "unzip -o -qq %1 -d %2",
                                                .view = "unzip -l %1"}),
                                 ArchiveRecord({.os_type = 1,
                                                .description = "ZIP (Linux)",
                                                .extension = "ZIP",
                                                .unpack = "unzip -o -qq %1 -d %2"}),
                                 ArchiveRecord({.os_type = 3,
                                                .description = "7-Zip",
                                                .extension = "7Z",
                                                .pack = "7z a -bd %1 @%2"})}));
}

}  // namespace corvane::campaigns
