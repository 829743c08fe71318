#pragma once

#include <string>
#include <vector>

#include "layout/record_catalog.h"
#include "platform/output.h"

namespace corvane {

// corvane-layout --diff OLD NEW [TYPE ...]: how the record types of two
// records files differ, for every type either file declares or only for the
// types named. One line per fact, ordered by type name and then by leaf path
// (ASCII case ignored in both, as the reader matches names):
//
//   Type.T=removed,BYTES           T is declared only in OLD
//   Type.T=added,BYTES             T is declared only in NEW
//   Type.T=resized,OLD,NEW         RecordBytes changed
//   Field.T.PATH=removed,PLACE     PLACE as the field lines print it
//   Field.T.PATH=added,PLACE
//   Field.T.PATH=moved,OLD,NEW     offsets
//   Field.T.PATH=resized,OLD,NEW   byte sizes
//   Field.T.PATH=kind,OLD,NEW      kind names
//   Field.T.PATH=capacity,OLD,NEW  string capacities
//   Field.T.PATH=setrange,OLD,NEW  set ranges, LOW-HIGH
//
// then one Summary line with the number of types compared and of each fact.
// The credential flag follows from the path alone, so it shows in the PLACE
// of an added or removed field and cannot change for a field that stays.
// Both files load with the symbol WINDOWS, as the commands load them. A name
// that neither file declares is refused before anything is printed.
// Returns true when the types differ.
bool DiffRecordsFiles(const std::string& old_path, const std::string& new_path,
                      const std::vector<std::string>& type_names, Output& out);

// The same for two loaded catalogs; the file names only name them in the
// refusal of an undeclared type.
bool DiffRecordCatalogs(const TRecordCatalog& old_catalog, const TRecordCatalog& new_catalog,
                        const std::string& old_path, const std::string& new_path,
                        const std::vector<std::string>& type_names, Output& out);

}  // namespace corvane
