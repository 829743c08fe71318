// EditRecordsInPlace with its RecordIndex against EditRecords with its scan:
// one sequence of requests applied to one image both ways gives the same
// bytes after every request and the same refusal at the same request, over
// Match sections that meet strings with bytes behind their length, values
// several records share, entries that no record reaches (a malformed value
// there is never read), a field that does not exist, appends with a number
// assigned, and records rewritten so that they leave and join a key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/record_catalog.h"
#include "layout/record_edit.h"
#include "support/errors.h"
#include "support/installation.h"
#include "support/parsed_records.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

const TRecordCatalog& A49Catalog() {
  static const std::unique_ptr<TRecordCatalog> catalog = [] {
    const Bytes text = testing::SourceFile("qualification/A49/records.112");
    return testing::ParseRecordsText(std::string(text.begin(), text.end()));
  }();
  return *catalog;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

EntryList Entries(const Pairs& entries) {
  EntryList list;
  for (const auto& [key, value] : entries) list.Append(key, value);
  return list;
}

struct Step {
  Pairs match;
  Pairs fields;
  Pairs options;
};

TEST(RecordIndexTest, SelectsAndRefusesExactlyAsTheScanOverASequenceOfRequests) {
  const TDataFile row = *FindDataFile("event.dat");
  const TRecordType& type = *A49Catalog().FindType(row.RecordTypeName);
  Bytes image;
  for (const std::uint32_t id : {4u, 9u, 9u, 12u}) {
    const Bytes record = testing::EventRecord({.uid = id, .name = "E" + std::to_string(id)});
    image.insert(image.end(), record.begin(), record.end());
  }
  // Record 3's name holds a stale byte behind its length: it still matches "E12".
  image[static_cast<std::size_t>(3 * type.Size) + 40] = 'x';

  const std::vector<Step> steps = {
      {{{"UID", "4"}}, {{"Shell", "one"}}, {}},
      {{{"UID", "9"}}, {{"Shell", "two"}}, {}},  // two records: refused
      {{{"UID", "9"}, {"Name", "E9"}}, {{"Shell", "two"}}, {}},
      {{{"Name", "E12"}}, {{"Name", "E9"}}, {}},
      {{{"UID", "4"}, {"Name", "E99"}}, {{"Shell", "x"}}, {}},    // no record: refused
      {{{"UID", "77"}, {"UID-not", "1"}}, {{"Shell", "x"}}, {}},  // never reaches the field
      {{{"UID", "77"}, {"Name", "E77"}}, {{"Shell", "new"}}, {{"Create", "true"}}},
      {{{"Name", "E77"}}, {{"UID", "5"}}, {}},
      {{{"UID", "5"}}, {{"Shell", "five"}}, {}},
      {{{"Name", "Fresh"}}, {{"Shell", "f"}}, {{"Create", "true"}, {"UniqueField", "UID"}}},
      {{{"UID", "13"}}, {{"Name", "E13"}}, {}},
      {{{"UID", "4"}, {"Name", "E4"}, {"Shell", "one"}}, {{"Shell", "again"}}, {}},
      {{{"UID", "abc"}}, {{"Shell", "x"}}, {}},  // malformed: refused
      {{{"Nope", "1"}}, {{"Shell", "x"}}, {}},   // unknown field: refused
      {{{"Name", "E9"}}, {{"Shell", "x"}}, {}},  // two again (record 3 became E9)
  };
  Bytes scanned = image;
  Bytes indexed = image;
  auto index = std::make_unique<RecordIndex>(type);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const EntryList match = Entries(steps[i].match);
    const EntryList fields = Entries(steps[i].fields);
    const EntryList options = Entries(steps[i].options);
    std::string scan_error;
    RecordEdit scan;
    try {
      scan = EditRecords(row, type, scanned, match, fields, options);
    } catch (const ToolError& error) {
      scan_error = error.what();
    }
    Bytes attempt = indexed;
    const std::string index_error = testing::ErrorOf(
        [&] { EditRecordsInPlace(row, type, attempt, match, fields, options, *index); });
    EXPECT_EQ(index_error, scan_error);
    if (scan_error.empty()) {
      scanned = scan.updated;
      indexed = attempt;
      EXPECT_EQ(indexed, scanned);
    } else {
      // The caller discards a refused image, and with it its index.
      index = std::make_unique<RecordIndex>(type);
    }
  }
  EXPECT_GT(scanned.size(), image.size());  // the appends happened
}

}  // namespace
}  // namespace corvane
