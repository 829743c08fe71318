#include "layout/leaf_fields.h"

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

std::string_view CutBeforeIndex(std::string_view part) { return part.substr(0, part.find('[')); }

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoreAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view BaseNameOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return CutBeforeIndex(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

}  // namespace

std::string LeafBaseName(std::string_view path) { return std::string(BaseNameOf(path)); }

// Asked of every leaf a schema prints, so without a copy of the name.
bool IsCredentialField(std::string_view path) {
  const std::string_view base = BaseNameOf(path);
  // Every credential name ends in d, y, s or w: most names are settled by
  // their last letter alone.
  const char last = base.empty() ? '\0' : AsciiLower(base.back());
  if (last != 'd' && last != 'y' && last != 's' && last != 'w') return false;
  return EqualsIgnoreAsciiCase(base, "password") || EqualsIgnoreAsciiCase(base, "cryptkey") ||
         (base.size() > 4 && EndsWithIgnoringCase(base, "pass")) ||
         (base.size() > 2 && EndsWithIgnoringCase(base, "pw"));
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

std::string KindName(std::int32_t kind) {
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

std::optional<TLeaf> FindLeaf(const TRecordType& type, std::string_view name) {
  for (const TLeaf& leaf : type.Leaves) {
    if (EqualsIgnoreAsciiCase(leaf.Path, name)) return leaf;
  }
  return std::nullopt;
}

TLeaf RequireLeaf(const TRecordType& type, const std::string& name) {
  std::optional<TLeaf> leaf = FindLeaf(type, name);
  if (!leaf) throw ToolError("Unknown field " + name + " in " + type.Name + ".");
  if (leaf->Kind == lkPointer) throw ToolError(name + " is not stored in the file.");
  return std::move(*leaf);
}

void CheckLeafBounds(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  const std::int64_t start = base + leaf.Offset;
  if (base < 0 || start < 0 || start + leaf.Size > static_cast<std::int64_t>(image.size())) {
    throw ToolError("Field lies outside the record.");
  }
  if (leaf.Kind == lkPointer) throw ToolError("Pointer fields are not stored in DAT files.");
}

}  // namespace corvane
