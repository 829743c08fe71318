#include "layout/layout_lines.h"

#include <charconv>
#include <cstdint>

#include "layout/leaf_fields.h"

namespace corvane {

namespace {

// The digits are made on the stack and appended: resizing the line first
// would clear the bytes only to overwrite them.
void AppendNumber(std::string& line, std::int32_t value) {
  char digits[11];  // "-2147483648"
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  line.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void AppendLeafPlace(std::string& line, const TLeaf& leaf) {
  AppendNumber(line, leaf.Offset);
  line += ',';
  AppendNumber(line, leaf.Size);
  line += ',';
  line += KindWord(leaf.Kind);
  if (leaf.Kind == lkString) {
    line += ',';
    AppendNumber(line, leaf.Capacity);
  }
  if (leaf.Kind == lkSet) {
    line += ',';
    AppendNumber(line, leaf.SetLow);
    line += '-';
    AppendNumber(line, leaf.SetHigh);
  }
  if (IsCredentialField(leaf.Path)) line += ",secret";
}

std::string LeafPlaceText(const TLeaf& leaf) {
  std::string text;
  AppendLeafPlace(text, leaf);
  return text;
}

// Built by appending to one buffer: a large records file prints tens of
// thousands of these lines, and a chain of string temporaries cost a fifth
// of the layout tool's time.
std::string SchemaFieldLine(const TLeaf& leaf) {
  std::string line;
  AppendSchemaFieldLine(line, leaf);
  return line;
}

void AppendSchemaFieldLine(std::string& line, const TLeaf& leaf) {
  line.reserve(line.size() + leaf.Path.size() + 40);
  line += "Field.";
  line += leaf.Path;
  line += '=';
  AppendLeafPlace(line, leaf);
}

void PrintTypeLayout(Output& out, const std::string& type_name, const TRecordType& type) {
  out.Line("Type=" + type_name);
  out.Line("RecordBytes=" + std::to_string(type.Size));
  // The lines are gathered in blocks, each written at once: a write per line
  // cost the schema of a large record a twentieth of its time.
  constexpr std::size_t kBlock = 1 << 12;
  std::string block;
  block.reserve(kBlock + 256);
  type.ForEachLeaf([&](const TLeaf& leaf) {
    AppendSchemaFieldLine(block, leaf);
    block += "\r\n";
    if (block.size() >= kBlock) {
      out.Write(block);
      block.clear();
    }
  });
  if (!block.empty()) out.Write(block);
}

}  // namespace corvane
