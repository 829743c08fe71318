#pragma once

// src/change is the field-level change engine: two images of records of one
// type compared leaf by leaf and printed as the lines below, for every
// program that shows a change: corvane-preview's preview of a write,
// corvane-state's plan and corvane-backups's log and diff. It may use the
// layout engine's leaves and value text and the platform, nothing of a
// program.

#include "layout/record_type.h"
#include "platform/bytes.h"
#include "platform/output.h"

namespace corvane {

// The field-level change between two images of records of one type
// =================================================================
//
// `before` is what a DAT file holds, `after` what a write would leave in it;
// record i of either starts at byte i x type.Size. PrintRecordChange prints,
// one line each, in this order:
//
//   RecordsBefore=N             whole records in `before`
//   RecordsAfter=M              whole records in `after`
//   then for each record R from 0 up, and in it each leaf in offset order:
//     Before.R.PATH=old         a leaf that `list` prints whose value text
//     After.R.PATH=new          differs; a record only `after` holds (an
//                               appended one) has only After. lines, one
//                               for each such leaf, a record only `before`
//                               holds only Before. lines
//     SecretChanged.R.PATH=true a credential leaf whose bytes differ (or
//                               whose record exists on one side only); its
//                               value is never formatted, let alone printed
//   HiddenBytesChanged=H        the changed bytes no line above shows
//   ChangedFields=K             the number of leaves reported above
//
// PATH and the value texts are those of `list` (FormatLeafValue). A byte is
// changed when it differs, when it lies in a record that only one image
// holds, or when only one image reaches it. H counts every changed byte
// outside the reported leaves: reserved filler and pointers, bytes between
// leaves, a partial record at the end, and the bytes of a leaf whose value
// text stays the same (the stale bytes after a string's length, set bits
// outside its range). So the reported leaves and H together cover exactly the
// changed bytes.
//
// Lines are handed to `out` as they are made; a value that cannot be
// formatted (a string length above its capacity) ends the change with the
// message `list` gives, after the lines already printed. `type` is a
// storable record type of at least one byte (RecordTypeOf).
void PrintRecordChange(Output& out, const TRecordType& type, const Bytes& before,
                       const Bytes& after);

}  // namespace corvane
