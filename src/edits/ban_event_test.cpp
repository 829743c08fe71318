/*
 * Checks the event edit on in-memory records of 640 bytes. Records are built with patterned gaps,
 * run through EditBanEvent, mostly with a shared valid request, and then compared with expected
 * bytes assembled from literal offsets. The literals repeat the layout independently of the code's
 * constants, so moving a field there fails here. Refusals are compared by their full message text.
 */
#include "edits/ban_event.h"

#include <gtest/gtest.h>

#include "support/edit_bytes.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ByteRange;
using testing::Entries;
using testing::ErrorOf;
using testing::EventFixture;
using testing::ExpectOnlyChanged;
using testing::GetUnsigned;

// An event record whose unused bytes hold a pattern, so that a write outside
// the managed fields shows.
Bytes Event(const EventFixture& fixture) {
  // The filled ranges are the gaps between fields: 5, 48 to 56, 218 to 551 and 556 to 639. A
  // pattern in a name's length byte could make the scan refuse the record.
  Bytes record = testing::EventRecord(fixture);
  testing::FillPattern(record, 5, 1);
  testing::FillPattern(record, 48, 9);
  testing::FillPattern(record, 218, 334);
  testing::FillPattern(record, 556, 84);
  return record;
}

const EntryList kRequest = Entries({{"Active", "true"}, {"Shell", "powershell -File ban.ps1"}});

// The managed fields of the record at `start`: name, kind, active, shell,
// option word.
void ExpectManagedEvent(const Bytes& bytes, std::size_t start, bool active,
                        const std::string& shell, std::uint32_t options) {
  // The expected record starts as a copy of the actual one, so only the five fields are compared
  // here. The UID is left to the callers.
  Bytes expected(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + kEventRecordBytes));
  testing::PutString(expected, 6, 40, "Firewall Ban PowerShell");
  expected[47] = 5;
  expected[4] = active ? 1 : 0;
  testing::PutString(expected, 57, 160, shell);
  testing::PutUnsigned(expected, 552, 4, options);
  EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                  bytes.begin() + static_cast<std::ptrdiff_t>(start + kEventRecordBytes)),
            expected);
}

TEST(EditBanEvent, EmptyFileGetsOneRecordWithUidOne) {
  const Bytes edited = EditBanEvent({}, kRequest);
  Bytes expected(kEventRecordBytes, 0);
  testing::PutUnsigned(expected, 0, 4, 1);
  expected[4] = 1;
  testing::PutString(expected, 6, 40, "Firewall Ban PowerShell");
  expected[47] = 5;
  testing::PutString(expected, 57, 160, "powershell -File ban.ps1");
  EXPECT_EQ(edited, expected);
}

// The result 42 comes from 41, held by a record in the middle: neither the record count of 4 nor
// the last UID of 12 decides it. The two records of type 5 are inactive, so they do not block.
TEST(EditBanEvent, AppendsAfterTheLastRecordWithTheHighestUidPlusOne) {
  // Signed UIDs: 3000000000 reads as negative and never counts as highest.
  const Bytes old =
      testing::Concatenate({Event({.uid = 7, .name = "Nightly"}),
                            Event({.uid = 41, .active = false, .name = "Weekly", .type = 5}),
                            Event({.uid = 3000000000u, .name = "Odd"}),
                            Event({.uid = 12, .active = false, .name = "Logon", .type = 5})});
  const Bytes edited = EditBanEvent(old, kRequest);
  ASSERT_EQ(edited.size(), old.size() + kEventRecordBytes);
  EXPECT_EQ(Bytes(edited.begin(), edited.begin() + static_cast<std::ptrdiff_t>(old.size())), old);
  EXPECT_EQ(GetUnsigned(edited, old.size(), 4), 42u);
  ExpectManagedEvent(edited, old.size(), true, "powershell -File ban.ps1", 0);
}

// The managed event is the second record, at byte 640, and its name and the request keys differ in
// letter case from the constants. Type 2 must become 5.
TEST(EditBanEvent, UpdatesTheManagedEventInPlace) {
  const Bytes old = testing::Concatenate(
      {Event({.uid = 3, .name = "Nightly"}), Event({.uid = 9,
                                                    .active = false,
                                                    .name = "FIREWALL ban powershell",
                                                    .type = 2,
                                                    .shell = "old command",
                                                    .options = 0xFFFFFFFFu})});
  const Bytes edited = EditBanEvent(old, Entries({{"shell", "pwsh ban.ps1"}, {"ACTIVE", "False"}}));
  ASSERT_EQ(edited.size(), old.size());
  EXPECT_EQ(GetUnsigned(edited, 640, 4), 9u);
  ExpectManagedEvent(edited, 640, false, "pwsh ban.ps1", 0xFFFFFFFEu);
  // Each string range is one byte longer than its capacity, for the length byte. Clearing bit 0
  // turns FF into FE in the low byte alone, so one byte of the option word suffices.
  ExpectOnlyChanged(old, edited,
                    {ByteRange{640 + 4, 1}, ByteRange{640 + 6, 41}, ByteRange{640 + 47, 1},
                     ByteRange{640 + 57, 161}, ByteRange{640 + 552, 1}});
}

// The word passes through decimal text on its way back, so values with the top bit set are
// included: 0x80000001 must come out as 0x80000000.
TEST(EditBanEvent, ClearsOnlyBitZeroOfTheOptionWord) {
  for (std::uint32_t options : {0u, 1u, 2u, 3u, 0x80000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(options);
    const Bytes old = Event({.uid = 5, .name = "Firewall Ban PowerShell", .options = options});
    const Bytes edited = EditBanEvent(old, kRequest);
    EXPECT_EQ(GetUnsigned(edited, 552, 4), options & ~1u);
  }
}

// The first run appends a managed event with UID 3; the second has to find it by name and rewrite
// the same values rather than append again.
TEST(EditBanEvent, SecondRunChangesNothing) {
  const Bytes once = EditBanEvent(Event({.uid = 2, .name = "Nightly"}), kRequest);
  EXPECT_EQ(EditBanEvent(once, kRequest), once);
}

TEST(EditBanEvent, UidSpaceExhaustedOnlyWhenAnEventMustBeAdded) {
  const Bytes full = Event({.uid = 2147483647u, .name = "Nightly"});
  EXPECT_EQ(ErrorOf([&] { EditBanEvent(full, kRequest); }), "Event UID space exhausted.");
  // The highest UID is still 2147483647 here, but the limit is tested only when appending, so the
  // update goes through and UID 4 stays.
  const Bytes managed =
      testing::Concatenate({full, Event({.uid = 4, .name = "Firewall Ban PowerShell", .type = 5})});
  const Bytes edited = EditBanEvent(managed, kRequest);
  EXPECT_EQ(edited.size(), managed.size());
  EXPECT_EQ(GetUnsigned(edited, 640, 4), 4u);
}

TEST(EditBanEvent, Refusals) {
  const Bytes plain = Event({.uid = 1, .name = "Nightly"});
  const Bytes blocking = Event({.uid = 2, .active = true, .name = "Ban hook", .type = 5});
  const Bytes managed = Event({.uid = 3, .name = "Firewall Ban PowerShell", .type = 5});
  Bytes long_name = plain;
  // Byte 6 is the length byte of the name, and 41 is one more than its capacity; the scan meets it
  // when it reads the name.
  long_name[6] = 41;
  const char* const needs_both = "Firewall event request needs exactly Active and Shell.";
  const struct {
    const char* label;
    Bytes old;
    EntryList request;
    const char* message;
  } cases[] = {
      {"odd size", Bytes(641, 0), kRequest, "Unknown event record size."},
      {"two managed", testing::Concatenate({managed, plain, managed}), kRequest,
       "Duplicate managed firewall event."},
      {"active IP Blocked", testing::Concatenate({plain, blocking}), kRequest,
       "Another active IP Blocked event requires explicit migration."},
      {"active IP Blocked beside managed", testing::Concatenate({managed, blocking}), kRequest,
       "Another active IP Blocked event requires explicit migration."},
      {"name too long", long_name, kRequest, "Invalid native string length."},
      {"third key", plain, Entries({{"Active", "true"}, {"Shell", "x"}, {"Name", "y"}}),
       needs_both},
      {"no shell", plain, Entries({{"Active", "true"}}), needs_both},
      {"no active", managed, Entries({{"Shell", "x"}}), needs_both},
      {"other pair", plain, Entries({{"Active", "true"}, {"Command", "x"}}), needs_both},
      {"active 1", plain, Entries({{"Active", "1"}, {"Shell", "x"}}),
       "Boolean fields require true or false."},
      {"shell too long", plain, Entries({{"Active", "true"}, {"Shell", std::string(161, 's')}}),
       "Value exceeds the native Pascal string capacity."},
      {"shell not printable", plain, Entries({{"Active", "true"}, {"Shell", "a\x7F"}}),
       "Current writes accept printable ASCII only."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorOf([&] { EditBanEvent(c.old, c.request); }), c.message);
  }
}

// Blocking takes both conditions, and each record here meets just one: the first has type 5 but is
// inactive, the second is active but of type 4.
TEST(EditBanEvent, InactiveIPBlockedEventsDoNotBlock) {
  const Bytes old =
      testing::Concatenate({Event({.uid = 1, .active = false, .name = "Ban hook", .type = 5}),
                            Event({.uid = 2, .active = true, .name = "Mailer", .type = 4})});
  EXPECT_EQ(EditBanEvent(old, kRequest).size(), old.size() + kEventRecordBytes);
  // A shell of exactly the capacity is accepted.
  EXPECT_NO_THROW(
      EditBanEvent(old, Entries({{"Active", "false"}, {"Shell", std::string(160, 's')}})));
}

}  // namespace
}  // namespace corvane
