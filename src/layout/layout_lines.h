#pragma once

#include <string>

#include "layout/record_type.h"
#include "platform/output.h"

namespace corvane {

// "Field." + Path + "=" + Offset + "," + Size + "," + kind name, then the
// capacity of a string or the range of a set, and ",secret" for credentials.
std::string SchemaFieldLine(const TLeaf& leaf);

// The same text appended to `line`, for a printer that reuses one buffer.
void AppendSchemaFieldLine(std::string& line, const TLeaf& leaf);

// "Type=" + type_name, "RecordBytes=" + Size, then one field line per leaf.
void PrintTypeLayout(Output& out, const std::string& type_name, const TRecordType& type);

}  // namespace corvane
