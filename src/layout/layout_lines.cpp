#include "layout/layout_lines.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include "layout/leaf_fields.h"
#include "layout/leaf_walk.h"

namespace corvane {

namespace {

// The most characters WritePlace writes: four numbers of up to eleven
// characters, the longest kind word, the separators and ",secret".
constexpr std::size_t kPlaceMost = 4 * 11 + 8 + 5 + 7;

// The field lines are written into plain character blocks: a schema prints
// one per leaf, and appending each piece to a std::string, with its checks
// of capacity, cost more than the walk that finds the leaves.
char* WriteText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* WriteNumber(char* at, std::int32_t value) {
  return std::to_chars(at, at + 11, value).ptr;  // "-2147483648" at most
}

char* WritePlace(char* at, const TLeaf& leaf, bool credential) {
  at = WriteNumber(at, leaf.Offset);
  *at++ = ',';
  at = WriteNumber(at, leaf.Size);
  *at++ = ',';
  at = WriteText(at, KindWord(leaf.Kind));
  if (leaf.Kind == lkString) {
    *at++ = ',';
    at = WriteNumber(at, leaf.Capacity);
  }
  if (leaf.Kind == lkSet) {
    *at++ = ',';
    at = WriteNumber(at, leaf.SetLow);
    *at++ = '-';
    at = WriteNumber(at, leaf.SetHigh);
  }
  if (credential) at = WriteText(at, ",secret");
  return at;
}

constexpr std::string_view kFieldPrefix = "Field.";

// The characters the field line of `leaf` may take, its CR LF included.
std::size_t FieldLineMost(const TLeaf& leaf) {
  return kFieldPrefix.size() + leaf.Path.size() + 1 + kPlaceMost + 2;
}

char* WriteFieldLine(char* at, const TLeaf& leaf, bool credential) {
  at = WriteText(at, kFieldPrefix);
  at = WriteText(at, leaf.Path);
  *at++ = '=';
  return WritePlace(at, leaf, credential);
}

}  // namespace

void AppendLeafPlace(std::string& line, const TLeaf& leaf) {
  char place[kPlaceMost];
  char* const end = WritePlace(place, leaf, IsCredentialField(leaf.Path));
  line.append(place, static_cast<std::size_t>(end - place));
}

std::string LeafPlaceText(const TLeaf& leaf) {
  std::string text;
  AppendLeafPlace(text, leaf);
  return text;
}

std::string SchemaFieldLine(const TLeaf& leaf) {
  std::string line;
  AppendSchemaFieldLine(line, leaf);
  return line;
}

void AppendSchemaFieldLine(std::string& line, const TLeaf& leaf) {
  const std::size_t start = line.size();
  line.resize(start + FieldLineMost(leaf));
  char* const end = WriteFieldLine(line.data() + start, leaf, IsCredentialField(leaf.Path));
  line.resize(static_cast<std::size_t>(end - line.data()));
}

void PrintTypeLayout(Output& out, const std::string& type_name, const TRecordType& type) {
  out.Line("Type=" + type_name);
  out.Line("RecordBytes=" + std::to_string(type.Size));
  // The lines are gathered in blocks, each written at once: a write per line
  // cost the schema of a large record a twentieth of its time. A line too
  // long for a block goes out on its own.
  constexpr std::size_t kBlock = std::size_t{1} << 14;
  const std::unique_ptr<char[]> block(new char[kBlock]);  // left uncleared
  std::size_t used = 0;
  std::string long_line;
  WalkLeaves(type, [&](const TLeaf& leaf, bool credential) {
    const std::size_t most = FieldLineMost(leaf);
    if (used + most > kBlock) {
      out.Write(std::string_view(block.get(), used));
      used = 0;
    }
    if (most > kBlock) {
      long_line.clear();
      AppendSchemaFieldLine(long_line, leaf);
      long_line += "\r\n";
      out.Write(long_line);
      return;
    }
    char* at = WriteFieldLine(block.get() + used, leaf, credential);
    *at++ = '\r';
    *at++ = '\n';
    used = static_cast<std::size_t>(at - block.get());
  });
  if (used > 0) out.Write(std::string_view(block.get(), used));
}

}  // namespace corvane
