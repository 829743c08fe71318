#pragma once

#include <string>

#include "layout/record_type.h"
#include "platform/output.h"

namespace corvane {

// The place of a leaf as the field lines print it: Offset + "," + Size + ","
// + kind name, then the capacity of a string or the range of a set, and
// ",secret" for credentials. Appended to `line`, or as a text of its own.
void AppendLeafPlace(std::string& line, const TLeaf& leaf);
std::string LeafPlaceText(const TLeaf& leaf);

// "Field." + Path + "=" + the leaf's place.
std::string SchemaFieldLine(const TLeaf& leaf);

// The same text appended to `line`, for a printer that reuses one buffer.
void AppendSchemaFieldLine(std::string& line, const TLeaf& leaf);

// "Type=" + type_name, "RecordBytes=" + Size, then one field line per leaf.
void PrintTypeLayout(Output& out, const std::string& type_name, const TRecordType& type);

}  // namespace corvane
