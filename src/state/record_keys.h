#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/dat_catalog.h"
#include "layout/record_type.h"
#include "platform/bytes.h"

namespace corvane {

// Record keys
// ===========
//
// The fields that name one record of a catalogued DAT file for as long as
// the record lives: what a state document's block matches it by, so that
// adding, changing or removing another record, or changing any field of
// this one but its key, leaves the block's Match as it was. This table is
// their one home (record_keys.cpp holds it, one row per file).
//
// A file's own corvane command, where it has one, selects by its key:
//
//   servers.dat    Protocol              set-server finds a record by it
//   archive.dat    Extension, OSType     set-archive: EXT and OSTYPE
//                  Extension             A47 and A48, whose records have no
//                                        OSType: one record per extension
//   event.dat      UID                   unique and never reused, while
//                                        names of events may repeat and
//                                        change; except the event ban-event
//                                        manages, keyed by Name as ban-event
//                                        finds it (RecordWithItsOwnKey)
//
// For the other files, from their layouts in every release (A44 to A49):
//
//   mbases.dat     FileName              the base's storage file name: a
//   fbases.dat     FileName              rename (Name) or renumbering
//                                        (Index) leaves it; in every release
//   groups_g.dat   Name                  a group has nothing else to name it
//   groups_f.dat   Name
//   protocol.dat   Key, OSType           the menu hot key, per system type
//                  Key                   A44 and A46, without OSType
//   echonode.dat   Address.Zone, Address.Net, Address.Node, Address.Point
//                                        the link's network address
//   echogroup.dat  Group                 the letter message bases refer to
//                                        (RecMessageBase.EchoGroup)
//   qwknet.dat     PacketID              the network's packet name
//   history.dat    Date                  one record per day
//
// No row: velkor.dat (one record), security.dat (record n is level n: the
// level is the record's place, which no field holds, and Description is
// free text), users.dat and callers.dat (personal data, never exported).
// A file without a key for its layout, or whose records do not each hold
// a different key, is selected by the export's rule (state_export.h).
//
// Every key field is of a kind a Match compares by exactly what its text
// shows (unsigned, signed, char, string), none is a credential or a path
// field, and none is numbered by set-record's UniqueField: an exported
// block writes every field of its record, and set-record refuses a Fields
// entry naming the UniqueField ("UniqueField is assigned by corvane."), so
// the export writes no UniqueField.

// A key field and its value in one record.
struct KeyValue {
  std::string field;  // the leaf's path, as the layout spells it
  std::string value;  // the value text, exactly as `list` prints it
};

// The key fields of `row`'s file as laid out by `type`, in key order: the
// first key of the file's row whose every field `type` holds. Empty when
// the file has no row or the layout holds no key of it.
std::vector<TLeaf> RecordKeyFields(const TDataFile& row, const TRecordType& type);

// The one record of a file keyed by other fields than the file's: the event
// ban-event manages (event.dat, its Name equal to the managed event's name,
// ASCII case ignored, as ban-event finds it), keyed by Name. A document
// moved to an installation whose ban event carries another UID then changes
// that event instead of appending a second one, which ban-event would
// refuse from then on. None for any other file, or without such an event.
struct OwnKey {
  std::int64_t record = 0;
  std::vector<TLeaf> fields;
};
std::optional<OwnKey> RecordWithItsOwnKey(const TDataFile& row, const TRecordType& type,
                                          const Bytes& image);

// The key of record `index` (from 0) of `image`, the records of `row`'s file
// laid out by `type`: one pair per key field, in key order, each value as
// FormatLeafValue gives it (no ROOT-relative form, no escapes): the key of
// RecordWithItsOwnKey for that record, else of RecordKeyFields, and empty
// when RecordKeyFields is. The other records are not looked at, so a key two
// records share is returned for both. Refuses (ToolError) a record that
// does not lie inside `image`.
std::vector<KeyValue> RecordKey(const TDataFile& row, const TRecordType& type, const Bytes& image,
                                std::int64_t index);

}  // namespace corvane
