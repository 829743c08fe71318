#include "layout/leaf_fields.h"

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

std::string_view CutBeforeIndex(std::string_view part) { return part.substr(0, part.find('[')); }

// Whether `text` ends with `lower` (lowercase ASCII), ASCII case ignored;
// inline, as the schema asks it of every leaf it prints.
bool EndsWithLower(std::string_view text, std::string_view lower) {
  if (text.size() < lower.size()) return false;
  const std::size_t at = text.size() - lower.size();
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c = text[at + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) return false;
  }
  return true;
}

// The last part of the path without its index, found in one backward scan:
// the schema asks it of every leaf it prints.
std::string_view BaseNameOf(std::string_view path) {
  std::size_t end = path.size();
  std::size_t at = path.size();
  while (at > 0 && path[at - 1] != '.') {
    --at;
    if (path[at] == '[') end = at;
  }
  return path.substr(at, end - at);
}

}  // namespace

std::string LeafBaseName(std::string_view path) { return std::string(BaseNameOf(path)); }

// Asked of every leaf a schema prints, so without a copy of the name, and
// decided by the base name's last character for most.
bool IsCredentialField(std::string_view path) {
  const std::string_view base = BaseNameOf(path);
  if (base.size() < 3) return false;
  switch (base.back()) {
    case 'D':
    case 'd':
      return base.size() == 8 && EndsWithLower(base, "password");
    case 'Y':
    case 'y':
      return base.size() == 8 && EndsWithLower(base, "cryptkey");
    case 'S':
    case 's':
      return base.size() > 4 && EndsWithLower(base, "pass");
    case 'W':
    case 'w':
      return EndsWithLower(base, "pw");
    default:
      return false;
  }
}

bool IsReservedField(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = path.find('.', start);
    const std::string_view part = CutBeforeIndex(path.substr(start, dot - start));
    if (EqualsIgnoreAsciiCase(part, "Res") || EqualsIgnoreAsciiCase(part, "Reserved") ||
        EqualsIgnoreAsciiCase(part, "UNUSED")) {
      return true;
    }
    if (dot == std::string_view::npos) return false;
    start = dot + 1;
  }
}

std::string_view KindWord(std::int32_t kind) {
  switch (kind) {
    case lkUnsigned:
      return "unsigned";
    case lkSigned:
      return "signed";
    case lkBoolean:
      return "boolean";
    case lkChar:
      return "char";
    case lkString:
      return "string";
    case lkSet:
      return "set";
    default:
      return "pointer";
  }
}

std::string KindName(std::int32_t kind) { return std::string(KindWord(kind)); }

std::optional<TLeaf> FindLeaf(const TRecordType& type, std::string_view name) {
  for (const TLeaf& leaf : type.Leaves) {
    if (EqualsIgnoreAsciiCase(leaf.Path, name)) return leaf;
  }
  return std::nullopt;
}

LeafPaths::LeafPaths(const TRecordType& type) : type_(&type) {
  for (std::size_t i = 0; i < type.Leaves.size(); ++i) {
    paths_.try_emplace(type.Leaves[i].Path, i);  // the first of a path wins
  }
  first_of_path_.assign(type.Leaves.size(), false);
  for (const auto& [path, leaf] : paths_) first_of_path_[leaf] = true;
}

std::size_t LeafPaths::FindInTable(std::string_view name) const {
  const auto found = paths_.find(name);
  return found == paths_.end() ? type_->Leaves.size() : found->second;
}

TLeaf RequireLeaf(const TRecordType& type, const std::string& name) {
  std::optional<TLeaf> leaf = FindLeaf(type, name);
  if (!leaf) throw ToolError("Unknown field " + DisplayText(name) + " in " + type.Name + ".");
  if (leaf->Kind == lkPointer) throw ToolError(name + " is not stored in the file.");
  return std::move(*leaf);
}

void RefuseLeafBounds(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  const std::int64_t start = base + leaf.Offset;
  if (base < 0 || start < 0 || start + leaf.Size > static_cast<std::int64_t>(image.size())) {
    throw ToolError("Field lies outside the record.");
  }
  throw ToolError("Pointer fields are not stored in DAT files.");
}

}  // namespace corvane
