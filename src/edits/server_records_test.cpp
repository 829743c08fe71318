/*
 * Checks server edits byte by byte on a file of three records built in memory. Most tests edit the
 * middle record, so that a write at a wrong record offset would show in a neighbour. Successful
 * edits are compared with the old bytes or with an expected copy, and refused ones by their exact
 * message. The filler that Server puts between the named fields makes stray writes visible there
 * too.
 */
#include "edits/server_records.h"

#include <gtest/gtest.h>

#include "support/edit_bytes.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ByteRange;
using testing::Entries;
using testing::ErrorOf;
using testing::ExpectOnlyChanged;
using testing::GetUnsigned;

// A server record whose unused bytes hold a pattern, so that a write outside
// the named fields shows.
Bytes Server(const testing::ServerFixture& fixture) {
  // The filled ranges are the gaps in the field table: 62 to 65 before the protocol name, 87 to 95
  // before WebRoot, 177 before SSLPort, and 180 to 383 at the end of the record.
  Bytes record = testing::ServerRecord(fixture);
  testing::FillPattern(record, 62, 4);
  testing::FillPattern(record, 87, 9);
  testing::FillPattern(record, 177, 1);
  testing::FillPattern(record, 180, 204);
  return record;
}

// Three servers: telnet (stored in lower case), SSH and HTTP.
Bytes ThreeServers() {
  // The mixed case of the stored names lets the tests ask for "TELNET" or "ssh" and still expect a
  // match.
  return testing::Concatenate({Server({.protocol = "telnet", .port = 23}),
                               Server({.protocol = "SSH", .port = 22}),
                               Server({.protocol = "HTTP", .active = false, .port = 80})});
}

// Start of the SSH record: one whole record of 384 bytes comes before it.
constexpr std::size_t kSecond = 384;

// Covers both ends of several ranges, keys in another case and a hexadecimal value: "$FFFF" is
// stored as 65535. SSLPort takes 0 where Port refuses it. For Port the only bytes allowed to
// differ are 384 + 75 = 459 and 460.
TEST(EditServerRecord, WritesEachSettableFieldInPlace) {
  const struct {
    const char* key;
    const char* value;
    std::size_t offset;
    std::size_t width;
    std::uint64_t stored;
  } cases[] = {
      {"Active", "false", 0, 1, 0},       {"active", "TRUE", 0, 1, 1},
      {"AdapterType", "2", 61, 1, 2},     {"Port", "2222", 75, 2, 2222},
      {"Port", "$FFFF", 75, 2, 65535},    {"MaxAllowed", "65535", 77, 2, 65535},
      {"MaxIPs", "255", 79, 1, 255},      {"BanIP", "7", 80, 1, 7},
      {"BanSecs", "3600", 81, 2, 3600},   {"TimeOut", "120", 83, 2, 120},
      {"CountryBlock", "true", 85, 1, 1}, {"SendBlocked", "True", 86, 1, 1},
      {"SSLPort", "0", 178, 2, 0},        {"sslport", "443", 178, 2, 443},
  };
  const Bytes old = ThreeServers();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const Bytes edited = EditServerRecord(old, "SSH", Entries({{c.key, c.value}}));
    ASSERT_EQ(edited.size(), old.size());
    EXPECT_EQ(testing::GetUnsigned(edited, kSecond + c.offset, c.width), c.stored);
    ExpectOnlyChanged(old, edited, {ByteRange{kSecond + c.offset, c.width}});
  }
}

TEST(EditServerRecord, WritesShortStringsWithZeroFiller) {
  Bytes old = ThreeServers();
  testing::PutString(old, kSecond + 1, 19, "192.168.100.200");
  testing::PutString(old, kSecond + 96, 80, "C:\\very\\long\\web\\root");
  const struct {
    const char* key;
    std::string value;
    std::size_t offset;
    std::size_t capacity;
  } cases[] = {
      {"IPv4Adapter", "10.0.0.1", 1, 19},
      {"IPv4Adapter", "", 1, 19},
      {"IPv4Adapter", "001.002.003.004", 1, 19},
      {"IPv6Adapter", "fe80::1", 21, 39},
      {"IPv6Adapter", "0000:0000:0000:0000:0000:0000:0000:0001", 21, 39},
      {"IPv6Adapter", "", 21, 39},
      {"WebRoot", "C:\\www", 96, 80},
      {"WebRoot", std::string(80, 'w'), 96, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const Bytes edited = EditServerRecord(old, "ssh", Entries({{c.key, c.value}}));
    Bytes expected = old;
    testing::PutString(expected, kSecond + c.offset, c.capacity, c.value);
    EXPECT_EQ(edited, expected);
  }
}

// One request changes two fields of the first record, and both changes must be in the result. The
// table lists Active before Port, while the request names Port first.
TEST(EditServerRecord, AppliesEntriesInFileOrder) {
  const Bytes old = ThreeServers();
  const Bytes edited =
      EditServerRecord(old, "TELNET", Entries({{"Port", "2323"}, {"Active", "false"}}));
  EXPECT_EQ(GetUnsigned(edited, 75, 2), 2323u);
  EXPECT_EQ(edited[0], 0);
  ExpectOnlyChanged(old, edited, {ByteRange{0, 1}, ByteRange{75, 2}});
}

// Each case sends one entry, so its message can come from one cause only. They cover the protocol
// search, the field lookup, the number and flag readers, the address checks and the string write.
// Values just past a limit, such as 65536 for Port, 3 for AdapterType and 81 letters for WebRoot,
// pin the limits themselves.
TEST(EditServerRecord, Refusals) {
  const Bytes old = ThreeServers();
  const struct {
    const char* protocol;
    const char* key;
    std::string value;
    const char* message;
  } cases[] = {
      {"FTP", "Port", "21", "Native server protocol not found."},
      {"SSH", "Port", "0", "Port cannot be zero."},
      {"SSH", "Port", "$0", "Port cannot be zero."},
      {"SSH", "Port", "0x00", "Port cannot be zero."},
      {"SSH", "Port", "65536", "Numeric field is outside its native storage range."},
      {"SSH", "Port", "-1", "Invalid unsigned numeric field."},
      {"SSH", "AdapterType", "3", "Numeric field is outside its native storage range."},
      {"SSH", "Active", "1", "Boolean fields require true or false."},
      {"SSH", "CountryBlock", "yes", "Boolean fields require true or false."},
      {"SSH", "IPv4Adapter", "256.1.1.1", "Invalid IPv4 adapter."},
      {"SSH", "IPv4Adapter", " 1.2.3.4", "Invalid IPv4 adapter."},
      {"SSH", "IPv6Adapter", "fe80::1%3", "Invalid IPv6 adapter."},
      {"SSH", "IPv6Adapter", "1.2.3.4", "Invalid IPv6 adapter."},
      // Accepted by the address reader, but the field holds 39 characters.
      {"SSH", "IPv6Adapter", "0000:0000:0000:0000:0000:ffff:255.255.255.255",
       "Value exceeds the native Pascal string capacity."},
      {"SSH", "WebRoot", std::string(81, 'w'), "Value exceeds the native Pascal string capacity."},
      {"SSH", "WebRoot", "C:\\w\tw", "Current writes accept printable ASCII only."},
      {"SSH", "Protocol", "FTP", "Unqualified native server field."},
      {"SSH", "Name", "x", "Unqualified native server field."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.key + "=" + c.value);
    EXPECT_EQ(ErrorOf([&] {
                EditServerRecord(old, c.protocol, Entries({{c.key, c.value}}));
              }),
              c.message);
  }
}

// "SSH" and "ssh" count as the same protocol, so neither can be chosen. The duplicate blocks only
// its own name: the single "ftp" record between them can still be edited.
TEST(EditServerRecord, RefusesTwoRecordsOfOneProtocol) {
  const Bytes old = testing::Concatenate(
      {Server({.protocol = "SSH"}), Server({.protocol = "ftp"}), Server({.protocol = "ssh"})});
  EXPECT_EQ(ErrorOf([&] {
              EditServerRecord(old, "Ssh", Entries({{"Port", "22"}}));
            }),
            "Ambiguous native server protocol.");
  EXPECT_NO_THROW(EditServerRecord(old, "FTP", Entries({{"Port", "21"}})));
}

TEST(EditServerRecord, RefusesBadProtocolLengthAndRecordSize) {
  Bytes bad_name = ThreeServers();
  // The damaged name is in the second record while the request asks for the third. The search
  // reads names in file order, so it fails before it reaches HTTP.
  bad_name[kSecond + 66] = 9;  // above the capacity of 8
  EXPECT_EQ(ErrorOf([&] {
              EditServerRecord(bad_name, "HTTP", Entries({{"Port", "8080"}}));
            }),
            "Invalid native string length.");

  // One byte beyond three whole records makes 1153, which is no multiple of 384. Both commands
  // must refuse it.
  Bytes odd = ThreeServers();
  odd.push_back(0);
  EXPECT_EQ(ErrorOf([&] {
              EditServerRecord(odd, "SSH", Entries({{"Port", "22"}}));
            }),
            "Unknown server record size.");
  EXPECT_EQ(ErrorOf([&] { DisableServers(odd); }), "Unknown server record size.");
  // No bytes at all is a valid size, so the refusal comes from the search instead.
  EXPECT_EQ(ErrorOf([&] {
              EditServerRecord({}, "SSH", Entries({{"Port", "22"}}));
            }),
            "Native server protocol not found.");
}

// Starts with one record on, one holding 7 and one already off, and expects 0 in each. Disabling
// twice gives the same bytes as disabling once, and an empty file stays empty.
TEST(DisableServers, ClearsOnlyTheActiveBytes) {
  Bytes old = ThreeServers();
  old[kSecond] = 7;  // any non-zero value counts as on
  const Bytes disabled = DisableServers(old);
  for (std::size_t start = 0; start < disabled.size(); start += kServerRecordBytes) {
    EXPECT_EQ(disabled[start], 0) << "record at " << start;
  }
  ExpectOnlyChanged(old, disabled, {ByteRange{0, 1}, ByteRange{384, 1}, ByteRange{768, 1}});
  EXPECT_EQ(DisableServers(disabled), disabled);
  EXPECT_EQ(DisableServers({}), Bytes{});
}

}  // namespace
}  // namespace corvane
