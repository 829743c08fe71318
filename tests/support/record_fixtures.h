#pragma once

// Records of the A49 layouts for the tests of schema, list and set-record,
// written byte by byte at the offsets records.112 gives, and an installation
// holding them. The checks of the tree, the applied report and its backup
// set are installation_checks.h, included here for those tests. Header-only
// test support.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/bytes.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

// Its own namespace, so that its short names (Protocols, Events) cannot meet
// other test support in corvane::testing.
namespace corvane::testing::records {

// RecProtocol, 187 bytes: OSType 0, Active 1, Batch 2, Key 3,
// Description 4 (String[40]), SendCmd 45 and RecvCmd 106 (String[60]),
// Res[1..20] 167.
struct ProtocolFixture {
  std::uint8_t os_type = 0;
  bool active = true;
  bool batch = false;
  char key = 'Z';
  std::string description;
  std::string send;
  std::string receive;
};

inline Bytes ProtocolRecord(const ProtocolFixture& protocol) {
  Bytes record(187, 0);
  record[0] = protocol.os_type;
  record[1] = protocol.active ? 1 : 0;
  record[2] = protocol.batch ? 1 : 0;
  record[3] = static_cast<std::uint8_t>(protocol.key);
  PutString(record, 4, 40, protocol.description);
  PutString(record, 45, 60, protocol.send);
  PutString(record, 106, 60, protocol.receive);
  return record;
}

// RecSecurity, 116 bytes: Description 0 (String[30]), Time 31 (Word),
// AccessFlags 47 (set of 1..26, 4 bytes), TimeAdjust 84 (ShortInt range),
// Res[1..31] 85.
struct SecurityFixture {
  std::string description;
  std::uint16_t time = 60;
  std::uint32_t access_bits = 0;  // bit v is flag v
  std::int8_t time_adjust = 0;
};

inline Bytes SecurityRecord(const SecurityFixture& security) {
  Bytes record(116, 0);
  PutString(record, 0, 30, security.description);
  PutUnsigned(record, 31, 2, security.time);
  PutUnsigned(record, 47, 4, security.access_bits);
  record[84] = static_cast<std::uint8_t>(security.time_adjust);
  return record;
}

// The protocol.dat of the tests: three records, the second with a tab in
// its description and byte 255 in Res[1], the first with 165 there.
inline Bytes Protocols() {
  Bytes first = ProtocolRecord({.description = "Zmodem", .send = "sz -b %1", .receive = "rz -b"});
  first[167] = 165;
  Bytes second = ProtocolRecord({.os_type = 3,
                                 .active = false,
                                 .batch = true,
                                 .key = 'K',
                                 .description = "Kermit\tbatch",
                                 .send = "kermit -s %1",
                                 .receive = "kermit -r"});
  second[167] = 255;
  const Bytes third = ProtocolRecord(
      {.os_type = 1, .key = 'Y', .description = "Ymodem", .send = "sb %1", .receive = "rb"});
  return Concatenate({first, second, third});
}

// The security.dat of the tests: two levels.
inline Bytes SecurityLevels() {
  return Concatenate({SecurityRecord({.description = "New user", .time = 30}),
                      SecurityRecord({.description = "Sysop",
                                      .time = 1440,
                                      .access_bits = (1u << 1) | (1u << 26),
                                      .time_adjust = -15})});
}

// The event.dat of the tests: UIDs 4 and 9.
inline Bytes Events() {
  return Concatenate({EventRecord({.uid = 4, .name = "Nightly", .shell = "pack.cmd"}),
                      EventRecord({.uid = 9, .active = false, .name = "Weekly"})});
}

// An A49 installation holding protocol.dat, security.dat and event.dat.
class RecordFiles : public ::testing::Test {
 protected:
  explicit RecordFiles(InstallationOptions options = {}) : install_(options) {
    install_.WriteFile("data/protocol.dat", Protocols());
    install_.WriteFile("data/security.dat", SecurityLevels());
    install_.WriteFile("data/event.dat", Events());
  }

  std::string Root() const { return install_.Root(); }
  // A set-record request below ROOT; returns its path.
  std::string Request(const std::string& text) {
    install_.WriteFile("record.ini", BytesOf(text));
    return install_.PathOf("record.ini");
  }

  Installation install_;
};

}  // namespace corvane::testing::records
