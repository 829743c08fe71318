/*
 * Exercises EditRecords on byte images built in memory and compares either the whole resulting
 * image or the exact refusal text. Edit resolves the file's row and its record layout from one
 * shared catalog, then runs the request; EditFailure wraps the same call for requests that must be
 * refused. Field positions are written as byte offsets from a record's start, so the expected
 * images depend on the layout and not on the code under test. Most images are whole records placed
 * end to end, which makes a record's position times its size the base of its fields.
 */
#include "layout/record_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "layout/record_catalog.h"
#include "support/errors.h"
#include "support/installation.h"
#include "support/parsed_records.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::ErrorOf;
using testing::GetUnsigned;
using testing::PutString;
using testing::PutUnsigned;

// Parsed on the first call and kept until the process ends, so the type that Edit borrows from it
// stays valid. The tests share it and must not need a different layout; one that does parses its
// own catalog.
const TRecordCatalog& A49Catalog() {
  static const std::unique_ptr<TRecordCatalog> catalog = [] {
    const Bytes text = testing::SourceFile("qualification/A49/records.112");
    return testing::ParseRecordsText(std::string(text.begin(), text.end()));
  }();
  return *catalog;
}

// Keeps the order in which the pairs are written. That order matters in a Match section, where a
// record's test stops at the first entry that differs.
EntryList Entries(std::initializer_list<std::pair<std::string, std::string>> entries) {
  EntryList list;
  for (const auto& [key, value] : entries) list.Append(key, value);
  return list;
}

// A request of the three sections against the A49 layout of `file`.
struct Request {
  std::string file;
  EntryList match;
  EntryList fields;
  EntryList options;
};

RecordEdit Edit(const Request& request, const Bytes& image) {
  // The file name must be one FindDataFile knows and its record type must be in the catalog, since
  // both results are dereferenced directly.
  const TDataFile row = *FindDataFile(request.file);
  return EditRecords(row, *A49Catalog().FindType(row.RecordTypeName), image, request.match,
                     request.fields, request.options);
}

std::string EditFailure(const Request& request, const Bytes& image) {
  // The edited image is discarded; only the refusal's text is of interest.
  return ErrorOf([&] { Edit(request, image); });
}

// Event records with the given UIDs, named "E" + UID.
Bytes EventsWithIds(std::initializer_list<std::uint32_t> ids) {
  Bytes image;
  // A UID's place in the list is its record's index, so tests can predict which index an edit
  // reports.
  for (const std::uint32_t id : ids) {
    const Bytes record = testing::EventRecord({.uid = id, .name = "E" + std::to_string(id)});
    image.insert(image.end(), record.begin(), record.end());
  }
  return image;
}

// Record sizes in bytes. They must equal the Size of the matching layouts, because EditRecords
// divides the image size by it to count records.
constexpr std::size_t kEvent = 640;
constexpr std::size_t kHistory = 152;
constexpr std::size_t kHistoryTraffic = 128;  // TrafficBytes, 8 bytes unsigned

TEST(EditRecords, ChangesOnlyTheFieldsOfTheOneMatchingRecord) {
  const Bytes image = EventsWithIds({4, 9, 12});
  const RecordEdit edit = Edit(
      {"event.dat", Entries({{"uid", "9"}}), Entries({{"Name", "Renamed"}, {"Node", "7"}}), {}},
      image);
  EXPECT_EQ(edit.index, 1);
  EXPECT_FALSE(edit.appended);
  // Starting from the input image makes the comparison cover the neighbouring records and the
  // untouched fields too. Record 1 starts at 640, so its Name is at 646 and its Node at 694.
  Bytes expected = image;
  PutString(expected, kEvent + 6, 40, "Renamed");
  expected[kEvent + 54] = 7;
  EXPECT_EQ(edit.updated, expected);
}

TEST(EditRecords, AllMatchEntriesMustHoldInTheSelectedRecord) {
  // UID 4 alone would select all three records. Active=false rules out record 0 and the name rules
  // out record 2, which leaves record 1.
  Bytes image = EventsWithIds({4, 4, 4});
  image[kEvent + 4] = 0;      // record 1 inactive
  image[2 * kEvent + 4] = 0;  // record 2 inactive, with another name
  PutString(image, 2 * kEvent + 6, 40, "Other");
  const RecordEdit edit = Edit({"event.dat",
                                Entries({{"UID", "4"}, {"Active", "false"}, {"Name", "E4"}}),
                                Entries({{"Forced", "true"}}),
                                {}},
                               image);
  EXPECT_EQ(edit.index, 1);
  EXPECT_EQ(edit.updated[kEvent + 5], 1);
}

TEST(EditRecords, StringsMatchByLengthAndCharactersOnly) {
  Bytes image = EventsWithIds({1, 2});
  // Stale bytes behind the stored length do not stop the match.
  PutString(image, kEvent + 6, 40, "Weekly poll");
  // The string's length byte drops from 11 to 6 while the characters of " poll" stay in the field,
  // so the longer text must no longer match.
  image[kEvent + 6] = 6;  // "Weekly"
  EXPECT_EQ(
      Edit({"event.dat", Entries({{"Name", "Weekly"}}), Entries({{"Node", "1"}}), {}}, image).index,
      1);
  EXPECT_EQ(
      EditFailure({"event.dat", Entries({{"Name", "Weekly poll"}}), Entries({{"Node", "1"}}), {}},
                  image),
      "No record matches; set Create=true to append one.");
}

TEST(EditRecords, AppendsAZeroRecordThatSatisfiesTheMatchSection) {
  // Neither record is named "Fresh", so the selection is empty and the new index is 1280 / 640 =
  // 2. The upper-case TRUE also shows that the option's value ignores case.
  const Bytes image = EventsWithIds({4, 9});
  const RecordEdit edit = Edit({"event.dat", Entries({{"Name", "Fresh"}, {"Node", "3"}}),
                                Entries({{"Shell", "run.cmd"}}), Entries({{"Create", "TRUE"}})},
                               image);
  EXPECT_TRUE(edit.appended);
  EXPECT_EQ(edit.index, 2);
  Bytes expected = image;
  // Zero filling stands for the fields that neither Match nor Fields names.
  expected.resize(3 * kEvent, 0);
  PutString(expected, 2 * kEvent + 6, 40, "Fresh");
  expected[2 * kEvent + 54] = 3;
  PutString(expected, 2 * kEvent + 57, 160, "run.cmd");
  EXPECT_EQ(edit.updated, expected);
}

TEST(EditRecords, CreateChangesAMatchingRecordInsteadOfAppending) {
  // Create only permits an append; it is not used when Match already finds a record.
  const Bytes image = EventsWithIds({4, 9});
  const RecordEdit edit = Edit({"event.dat", Entries({{"UID", "9"}}), Entries({{"Node", "2"}}),
                                Entries({{"Create", "true"}, {"UniqueField", "UID"}})},
                               image);
  EXPECT_FALSE(edit.appended);
  EXPECT_EQ(edit.index, 1);
  EXPECT_EQ(edit.updated.size(), image.size());
  EXPECT_EQ(GetUnsigned(edit.updated, kEvent, 4), 9u);  // UniqueField numbers new records only
}

TEST(EditRecords, FieldsWinOverMatchValuesInTheNewRecord) {
  // Match values are written into the new record first and Fields second, so the same leaf named
  // in both keeps the Fields value, whatever the case of its name.
  const RecordEdit edit = Edit({"event.dat", Entries({{"Name", "From match"}}),
                                Entries({{"name", "From fields"}}), Entries({{"Create", "true"}})},
                               Bytes{});
  Bytes expected(kEvent, 0);
  PutString(expected, 6, 40, "From fields");
  EXPECT_EQ(edit.updated, expected);
}

TEST(EditRecords, UniqueFieldNumbersTheNewRecordPastTheLargestExistingValue) {
  Bytes negative_days(2 * kHistory, 0);
  // The cast stores the two's complement bits of a negative number in the four bytes, which the
  // signed Date field reads back as -5. The search for the largest value starts at 0, so negative
  // values still give 1.
  PutUnsigned(negative_days, 0, 4, static_cast<std::uint32_t>(-5));
  PutUnsigned(negative_days, kHistory, 4, static_cast<std::uint32_t>(-1));
  Bytes huge_traffic(kHistory, 0);
  // This is the largest value that reads as a signed 64-bit number. The next one is computed
  // unsigned, so an unsigned field can still take 9223372036854775808.
  PutUnsigned(huge_traffic, kHistoryTraffic, 8, 9223372036854775807u);
  const struct {
    const char* name;
    std::string file;
    Bytes image;
    std::string unique_field;
    std::size_t offset;  // of the field in its record
    std::size_t width;
    std::uint64_t expected;
  } cases[] = {
      {"above 4 and 9", "event.dat", EventsWithIds({4, 9}), "UID", 0, 4, 10},
      {"order does not matter", "event.dat", EventsWithIds({9, 4}), "uid", 0, 4, 10},
      {"no records", "event.dat", {}, "UID", 0, 4, 1},
      {"zero only", "event.dat", EventsWithIds({0}), "UID", 0, 4, 1},
      {"all negative", "history.dat", negative_days, "Date", 0, 4, 1},
      {"largest signed value read", "history.dat", huge_traffic, "TrafficBytes", kHistoryTraffic, 8,
       9223372036854775808u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool event = c.file == "event.dat";
    // Match values that no record holds, so that a record is appended.
    const RecordEdit edit =
        Edit({c.file, event ? Entries({{"Name", "New"}}) : Entries({{"Calls", "3"}}),
              event ? Entries({{"Node", "1"}}) : Entries({{"Emails", "1"}}),
              Entries({{"Create", "true"}, {"UniqueField", c.unique_field}})},
             c.image);
    const std::size_t size = event ? kEvent : kHistory;
    // Must stop the test on failure, because the checks below read the new record's bytes and
    // compare the old image over its full length.
    ASSERT_EQ(edit.updated.size(), c.image.size() + size);
    EXPECT_EQ(GetUnsigned(edit.updated, c.image.size() + c.offset, c.width), c.expected);
    EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), edit.updated.begin()));
  }
}

TEST(EditRecords, UniqueFieldOverridesAMatchValueForTheSameField) {
  // Match first writes 77 into the new record, then numbering replaces it. Only the records before
  // the new one are searched, so 77 does not count and the result is 9 + 1 = 10.
  const RecordEdit edit = Edit({"event.dat", Entries({{"UID", "77"}}), Entries({{"Name", "New"}}),
                                Entries({{"Create", "true"}, {"UniqueField", "UID"}})},
                               EventsWithIds({4, 9}));
  EXPECT_EQ(GetUnsigned(edit.updated, 2 * kEvent, 4), 10u);
}

TEST(EditRecords, UniqueFieldRefusals) {
  // The largest value of a four-byte unsigned field: the next number, 4294967296, does not fit and
  // is refused when written.
  Bytes full_id = EventsWithIds({4294967295u});
  Bytes full_traffic(kHistory, 0xFF);
  // Date becomes 1, so Match on Date 2 selects nothing and the edit reaches numbering, where the
  // all-ones TrafficBytes cannot be read as signed.
  PutUnsigned(full_traffic, 0, 4, 1);
  const auto append = [](const std::string& unique_field) {
    return Entries({{"Create", "true"}, {"UniqueField", unique_field}});
  };
  // Cases with an empty image go straight to the append. The last case matches a record and
  // appends nothing, yet naming the UniqueField in Fields is still refused.
  const struct {
    const char* name;
    Request request;
    Bytes image;
    std::string message;
  } cases[] = {
      {"string leaf",
       {"event.dat", Entries({{"UID", "1"}}), Entries({{"Node", "1"}}), append("Name")},
       {},
       "UniqueField must be numeric."},
      {"boolean leaf",
       {"event.dat", Entries({{"UID", "1"}}), Entries({{"Node", "1"}}), append("Active")},
       {},
       "UniqueField must be numeric."},
      {"unknown leaf",
       {"event.dat", Entries({{"UID", "1"}}), Entries({{"Node", "1"}}), append("Ident")},
       {},
       "Unknown field Ident in RecEvent."},
      {"no room above the largest",
       {"event.dat", Entries({{"UID", "1"}}), Entries({{"Node", "1"}}), append("UID")},
       full_id,
       "UID is outside its native range."},
      {"above the signed range",
       {"history.dat", Entries({{"Date", "2"}}), Entries({{"Calls", "1"}}), append("TrafficBytes")},
       full_traffic,
       "\"18446744073709551615\" is an invalid integer"},
      {"named in Fields of a new record",
       {"event.dat", Entries({{"UID", "1"}}), Entries({{"uid", "5"}}), append("UID")},
       {},
       "UniqueField is assigned by corvane."},
      {"named in Fields of an existing record",
       {"event.dat", Entries({{"UID", "4"}}), Entries({{"UID", "5"}}), append("Uid")},
       EventsWithIds({4}),
       "UniqueField is assigned by corvane."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditFailure(c.request, c.image), c.message) << c.name;
  }
}

TEST(EditRecords, TheSignedRangeEndsNumbering) {
  const std::unique_ptr<TRecordCatalog> catalog =
      testing::ParseRecordsText("Type RecEvent = packed record Stamp: Int64; Tag: Byte end;");
  // One packed record of 8 + 1 bytes. Its Tag is 0, so Match on Tag 1 finds nothing and an append
  // is tried; Stamp already holds the signed maximum, so there is no next number.
  Bytes image(9, 0);
  PutUnsigned(image, 0, 8, 9223372036854775807u);
  const TDataFile row = *FindDataFile("event.dat");
  EXPECT_EQ(ErrorOf([&] {
              EditRecords(row, *catalog->FindType("RecEvent"), image, Entries({{"Tag", "1"}}),
                          Entries({{"Tag", "2"}}),
                          Entries({{"Create", "true"}, {"UniqueField", "Stamp"}}));
            }),
            "Stamp is outside its native range.");
}

// RecordIndex::Select has to give the same outcomes as the scan tested here, so a change to when
// an entry is examined must be made in both.
TEST(EditRecords, MatchEntriesAreExaminedOnlyAsFarAsRecordsReachThem) {
  const Bytes image = EventsWithIds({4, 9});
  const struct {
    const char* name;
    Bytes image;
    EntryList match;
    std::string message;
  } cases[] = {
      // The test of a record stops at its first entry that does not match.
      {"unknown field after a mismatch", image, Entries({{"UID", "5"}, {"Nmae", "x"}}),
       "No record matches; set Create=true to append one."},
      {"unknown field reached", image, Entries({{"UID", "4"}, {"Nmae", "x"}}),
       "Unknown field Nmae in RecEvent."},
      // A malformed value fails even where it could not match.
      {"malformed value", image, Entries({{"UID", "-4"}}), "UID needs an unsigned number."},
      {"malformed value, no records",
       {},
       Entries({{"UID", "-4"}}),
       "No record matches; set Create=true to append one."},
      {"several matches", EventsWithIds({4, 9, 4, 4}), Entries({{"UID", "4"}}),
       "Match selects 3 records; add fields to select one."},
  };
  for (const auto& c : cases) {
    // Options are empty, so a Match that selects nothing ends in a refusal and not in an append.
    EXPECT_EQ(EditFailure({"event.dat", c.match, Entries({{"Node", "1"}}), {}}, c.image), c.message)
        << c.name;
  }
}

TEST(EditRecords, TheSingleRecordFileChangesRecordZero) {
  // A single-record file skips selection and takes record 0 directly. Match must be empty and
  // Create must not be true, though an explicit false is accepted.
  const Bytes config = [] {
    Bytes bytes(8192, 0);
    PutString(bytes, 989, 30, "Old name");
    return bytes;
  }();
  const RecordEdit edit = Edit({"velkor.dat",
                                {},
                                Entries({{"BBSName", "New name"}, {"Login.MinPassLen", "8"}}),
                                Entries({{"Create", "false"}})},
                               config);
  EXPECT_EQ(edit.index, 0);
  EXPECT_FALSE(edit.appended);
  Bytes expected = config;
  PutString(expected, 989, 30, "New name");
  // The dotted path Login.MinPassLen names a leaf inside a nested record, stored here as one byte
  // at offset 2017.
  expected[2008 + 9] = 8;
  EXPECT_EQ(edit.updated, expected);
}

}  // namespace
}  // namespace corvane
