#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/dat_catalog.h"
#include "layout/leaf_fields.h"
#include "layout/record_type.h"
#include "platform/ascii.h"
#include "platform/bytes.h"
#include "request/entry_list.h"

namespace corvane {

// The change a set-record request makes to the records of one DAT file.
struct RecordEdit {
  Bytes updated;           // the complete new data image
  std::int64_t index = 0;  // the record changed or appended
  bool appended = false;   // a new record was added at the end
};

// Applies the request's Match, Fields and Options sections to a copy of
// `image`, the records of the file of `row` laid out as `type`:
//
//  - Options holds only Create (true or false) and UniqueField;
//  - a single-record file takes Fields alone and changes record 0;
//  - otherwise Match selects exactly one record, or none when Create is true,
//    in which case a zero record satisfying Match is appended, numbered by
//    UniqueField (one above the largest existing value, and at least 1);
//  - Fields are then written into the selected record, except the
//    UniqueField, which the tool assigns.
//
// Every refusal raises ToolError; `image` itself is never changed.
RecordEdit EditRecords(const TDataFile& row, const TRecordType& type, const Bytes& image,
                       const EntryList& match, const EntryList& fields, const EntryList& options);

// The records of one image found by the stored bytes of their fields, for a
// caller that selects records of the same image again and again (one
// request after another on the image it keeps): the records it finds for a
// Match section, and the refusals it raises, are exactly those of the scan
// of EditRecords, in time that does not grow with the record count. The
// scan tests each record entry by entry and stops at the first entry that
// does not match; the index looks up one entry after another among the
// records that held all earlier ones, and so meets (and refuses) an entry's
// field and value exactly when some record reaches that entry. A field is
// indexed when a Match first names it; Changed keeps the index true after a
// record is rewritten or appended.
class RecordIndex {
 public:
  explicit RecordIndex(const TRecordType& type) : type_(type), paths_(type) {}

  struct Selection {
    std::int64_t count = 0;
    std::int64_t index = 0;  // the last matching record
  };
  Selection Select(const Bytes& image, const EntryList& match);
  void Changed(const Bytes& image, std::int64_t record);

  // RequireLeaf by a table of the layout's paths made once: the same leaf,
  // the same refusals. The leaf stays valid until the next call.
  const TLeaf& Leaf(std::string_view name);

 private:
  struct LeafIndex {
    TLeaf leaf;
    std::vector<std::string> keys;                                    // by record
    std::unordered_map<std::string, std::set<std::int64_t>> records;  // by key
  };
  LeafIndex& Indexed(const Bytes& image, const TLeaf& leaf);

  const TRecordType& type_;
  TLeaf required_;  // what RequireLeaf returned, for a name the table lacks
  std::map<std::int32_t, LeafIndex> leaves_;  // by offset
  LeafPaths paths_;
};

// EditRecords on `image` itself, its records selected through `index`: the
// same checks, refusals and new bytes, without a copy of the image. After a
// refusal the image may hold part of the change (the caller discards it);
// after success `index` knows the changed record. `updated` stays empty.
RecordEdit EditRecordsInPlace(const TDataFile& row, const TRecordType& type, Bytes& image,
                              const EntryList& match, const EntryList& fields,
                              const EntryList& options, RecordIndex& index);

}  // namespace corvane
