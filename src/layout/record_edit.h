#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/dat_catalog.h"
#include "layout/record_index.h"
#include "layout/record_type.h"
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

// EditRecords on `image` itself, its records selected through `index`: the
// same checks, refusals and new bytes, without a copy of the image. After a
// refusal the image may hold part of the change (the caller discards it);
// after success `index` knows the changed record. `updated` stays empty.
RecordEdit EditRecordsInPlace(const TDataFile& row, const TRecordType& type, Bytes& image,
                              const EntryList& match, const EntryList& fields,
                              const EntryList& options, RecordIndex& index);

}  // namespace corvane
