/*
 * Builds the raw bytes of program records for tests and reads numbers back from them. The record
 * builders start from a zeroed buffer of fixed size and place each field at its offset through
 * PutString and PutUnsigned, so bytes that no field covers stay 0. Concatenate then joins finished
 * records in the order given.
 */
#include "support/record_bytes.h"

#include <algorithm>
#include <stdexcept>

namespace corvane::testing {

void PutString(Bytes& record, std::size_t offset, std::size_t capacity, const std::string& text) {
  // A field takes a length byte plus its capacity, so its last byte is at offset + capacity: 200 +
  // 80 = 280 just fits a record of 281 bytes.
  if (text.size() > capacity || offset + capacity >= record.size()) {
    throw std::invalid_argument("fixture string does not fit: " + text);
  }
  // Clears the whole field first, so no tail of a longer earlier text stays behind the new one.
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), capacity + 1, 0);
  record[offset] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

void PutUnsigned(Bytes& record, std::size_t offset, std::size_t width, std::uint64_t value) {
  for (std::size_t i = 0; i < width; ++i) {
    // Lowest byte first: 1440 (0x05A0) in two bytes becomes A0 05. Bits above the width are
    // dropped.
    record.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::uint64_t GetUnsigned(const Bytes& record, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  // Runs from the highest byte down, the reverse of PutUnsigned.
  for (std::size_t i = width; i > 0; --i) value = (value << 8) | record.at(offset + i - 1);
  return value;
}

Bytes ServerRecord(const ServerFixture& server) {
  Bytes record(384, 0);
  PutUnsigned(record, 0, 1, server.active);
  PutString(record, 1, 19, server.ipv4);
  PutString(record, 21, 39, server.ipv6);
  PutString(record, 66, 8, server.protocol);
  PutUnsigned(record, 75, 2, server.port);
  PutUnsigned(record, 77, 2, server.max_allowed);
  PutUnsigned(record, 79, 1, server.max_ips);
  PutString(record, 96, 80, server.web_root);
  PutUnsigned(record, 178, 2, server.ssl_port);
  return record;
}

Bytes EventRecord(const EventFixture& event) {
  Bytes record(640, 0);
  PutUnsigned(record, 0, 4, event.uid);
  PutUnsigned(record, 4, 1, event.active);
  PutString(record, 6, 40, event.name);
  PutUnsigned(record, 47, 1, event.type);
  PutString(record, 57, 160, event.shell);
  PutUnsigned(record, 552, 4, event.options);
  return record;
}

Bytes ArchiveRecord(const ArchiveFixture& archive) {
  Bytes record(281, 0);
  PutUnsigned(record, 0, 1, archive.os_type);
  PutUnsigned(record, 1, 1, archive.active);
  PutString(record, 2, 30, archive.description);
  PutString(record, 33, 4, archive.extension);
  PutString(record, 38, 80, archive.pack);
  PutString(record, 119, 80, archive.unpack);
  PutString(record, 200, 80, archive.view);
  return record;
}

Bytes Concatenate(std::initializer_list<Bytes> records) {
  Bytes joined;
  for (const Bytes& record : records) joined.insert(joined.end(), record.begin(), record.end());
  return joined;
}

}  // namespace corvane::testing
