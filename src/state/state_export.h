#pragma once

#include <span>
#include <string>

#include "platform/output.h"

namespace corvane {

// corvane-state export ROOT [FILE.dat ...] [--without-paths]
// ==========================================================
//
// Prints a state document (state_document.h) of the installation: for each
// file, in the order named (default: velkor.dat, then every other file of
// the DAT catalog that holds no personal data, in catalog order), one
// set-record block per record. The installation is read as `list` reads it
// (no qualification: any known release can be exported), and nothing is
// written.
//
// A block's Fields hold every field that `list` prints, with its value text
// exactly as `list` prints it (a blank at either end written as \x20, since a
// request trims values), except:
//
//  - credential fields, never written; one comment before the file's blocks
//    names them, without values; reserved filler and pointers, as in `list`;
//  - velkor.dat's data-version header, the release's own marker, which no
//    write may change;
//  - a field whose stored bytes hold more than its value text shows (bytes
//    after a string's length, set bits outside its range, a boolean byte
//    other than 0 and 1): writing its text would change bytes the document
//    cannot show. A comment before the block names it.
//
// Record selection: a block of a file of several records selects its record
// with a Match section, by the file's record key (record_keys.h, the one
// table of them) where its layout holds one and every record holds a
// different key: then adding, changing or removing another record, or
// changing a field of this one outside its key, changes no block's Match.
// Otherwise by a rule over the data: the selecting fields are the fields
// that list prints of kind unsigned, signed, char or string (these match by
// exactly what their text shows); the first such field, in layout order,
// whose value differs in every record; else the first pair, in layout
// order, whose values together do; else all such fields, and a comment says
// that no single field is unique. Records that even all of them cannot tell
// apart are left out, each named in a comment, since no block could select
// one of them. A comment before the file's blocks names the selecting
// fields ("records are selected by ...").
//
// The event ban-event manages is selected by its Name, as ban-event finds
// it ("records are selected by UID, record N by Name").
//
// A block that selects its record by the file's key ends with Options
// holding Create=true, so that an installation without the record appends
// it (set-record writes the Match values, then the Fields, into a zero
// record) and plans the block as unchanged from then on. A block selected
// by the rule over the data has no Options: a record's place may be what it
// means (security.dat's record n is level n), and an append would put it at
// the file's end. The export writes no
// UniqueField: set-record refuses a Fields entry naming it, and a block
// writes every field of its record. A single-record file (velkor.dat) has no
// Match and no Options.
//
// A file missing from the data directory, or without a layout in
// records.112, is named in a comment when the file list is the default, and
// refused when it was named.
//
// Path fields (path_fields.h, the one list of them): a path inside the root
// is written in its ROOT-relative form, so that the document names no
// directory of this installation and means the same on every one it is
// planned on; a path outside the root is written as it is. With
// `without_paths` every path field of every file is left out (a comment
// before the file's blocks names them). The first comment names the
// release, not the root.
void ExportState(Output& out, const std::string& root_argument,
                 std::span<const std::string> file_names, bool without_paths);

}  // namespace corvane
