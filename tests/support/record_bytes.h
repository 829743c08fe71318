#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace corvane::testing {

// Fixture writers for native fields, independent of the program's codecs so
// that tests do not prove the codecs with themselves.
void PutString(Bytes& record, std::size_t offset, std::size_t capacity, const std::string& text);
void PutUnsigned(Bytes& record, std::size_t offset, std::size_t width, std::uint64_t value);
std::uint64_t GetUnsigned(const Bytes& record, std::size_t offset, std::size_t width);

// Built-in record layouts of the server, event and archive files, as fixtures
// fill them in.
struct ServerFixture {
  std::string protocol;
  bool active = true;
  std::uint16_t port = 0;
  std::string ipv4;
  std::string ipv6;
  std::uint16_t max_allowed = 10;
  std::uint8_t max_ips = 2;
  std::uint16_t ssl_port = 0;
  std::string web_root;
};
Bytes ServerRecord(const ServerFixture& server);  // 384 bytes

struct EventFixture {
  std::uint32_t uid = 1;
  bool active = true;
  std::string name;
  std::uint8_t type = 0;
  std::string shell;
  std::uint32_t options = 0;
};
Bytes EventRecord(const EventFixture& event);  // 640 bytes

struct ArchiveFixture {
  std::uint8_t os_type = 0;
  bool active = true;
  std::string description;
  std::string extension;
  std::string pack;
  std::string unpack;
  std::string view;
};
Bytes ArchiveRecord(const ArchiveFixture& archive);  // 281 bytes

// Records joined into the bytes of one DAT file.
Bytes Concatenate(std::initializer_list<Bytes> records);

}  // namespace corvane::testing
