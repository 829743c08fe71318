#include "layout/layout_lines.h"

#include "layout/leaf_fields.h"

namespace corvane {

std::string SchemaFieldLine(const TLeaf& leaf) {
  std::string line = "Field." + leaf.Path + "=" + std::to_string(leaf.Offset) + "," +
                     std::to_string(leaf.Size) + "," + KindName(leaf.Kind);
  if (leaf.Kind == lkString) line += "," + std::to_string(leaf.Capacity);
  if (leaf.Kind == lkSet) {
    line += "," + std::to_string(leaf.SetLow) + "-" + std::to_string(leaf.SetHigh);
  }
  if (IsCredentialField(leaf.Path)) line += ",secret";
  return line;
}

void PrintTypeLayout(Output& out, const std::string& type_name, const TRecordType& type) {
  out.Line("Type=" + type_name);
  out.Line("RecordBytes=" + std::to_string(type.Size));
  for (const TLeaf& leaf : type.Leaves) out.Line(SchemaFieldLine(leaf));
}

}  // namespace corvane
