/*
 * Turns the field names of a listing request into leaves of a record type, then writes the value
 * of each chosen leaf for each record of a file image. ListedLeaves settles and checks the choice
 * first, so a bad name throws before PrintRecordValues has produced a line. The two share nothing
 * but the leaf vector, whose order becomes the order of the lines within a record.
 */
#include "layout/record_list.h"

#include <charconv>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

bool IsSelected(const TLeaf& leaf, const std::vector<std::string>& selection) {
  for (const std::string& path : selection) {
    if (EqualsIgnoreAsciiCase(leaf.Path, path)) return true;
  }
  return false;
}

}  // namespace

bool IsListedByDefault(const TLeaf& leaf) {
  return leaf.Kind != lkPointer && !IsCredentialField(leaf.Path) && !IsReservedField(leaf.Path);
}

std::vector<TLeaf> ListedLeaves(const TRecordType& type, std::span<const std::string> names) {
  std::vector<std::string> selection;
  for (const std::string& name : names) {
    TLeaf leaf = RequireLeaf(type, name);
    if (IsCredentialField(leaf.Path)) {
      throw ToolError(leaf.Path + " is a credential and is never printed.");
    }
    selection.push_back(std::move(leaf.Path));
  }
  std::vector<TLeaf> leaves;
  for (const TLeaf& leaf : type.Leaves) {
    // A bad name throws above, so an empty selection means that no names were given and the
    // default filter applies.
    if (selection.empty() ? IsListedByDefault(leaf) : IsSelected(leaf, selection)) {
      leaves.push_back(leaf);
    }
  }
  return leaves;
}

void PrintRecordValues(Output& out, const Bytes& image, std::int32_t record_size,
                       const std::vector<TLeaf>& leaves) {
  // "PATH=" of each leaf is made once; one line buffer serves every line.
  std::vector<std::string> keys;
  keys.reserve(leaves.size());
  for (const TLeaf& leaf : leaves) keys.push_back(leaf.Path + "=");
  std::string line;
  // The division drops a trailing partial record; record_size must be above zero.
  const std::size_t count = image.size() / static_cast<std::size_t>(record_size);
  for (std::size_t index = 0; index < count; ++index) {
    // 24 characters hold the 20 digits of the largest 64-bit index, so to_chars cannot run out of
    // room.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, index);
    const std::string_view prefix(digits, static_cast<std::size_t>(end.ptr - digits));
    const std::int64_t base = static_cast<std::int64_t>(index) * record_size;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      line.assign(prefix);
      line += '.';
      line += keys[i];
      line += FormatLeafValue(image, base, leaves[i]);
      line += "\r\n";
      out.Write(line);
    }
  }
}

}  // namespace corvane
