#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layout/record_type.h"
#include "platform/ascii.h"
#include "platform/bytes.h"

namespace corvane {

// The last component of a path without its indexes: Node[2].UserPass gives
// UserPass, Flags[3] gives Flags.
std::string LeafBaseName(std::string_view path);

// Credentials are never printed: Password, CryptKey, and names ending in
// "pass" (longer than Pass) or "pw" (longer than PW).
bool IsCredentialField(std::string_view path);

// Reserved filler, hidden from the default listing: a component named Res,
// Reserved or UNUSED (indexes aside).
bool IsReservedField(std::string_view path);

// "unsigned", "signed", "boolean", "char", "string", "set"; "pointer" for
// every other code.
std::string_view KindWord(std::int32_t kind);
std::string KindName(std::int32_t kind);

// The first leaf whose path equals `name` without regard to ASCII case.
std::optional<TLeaf> FindLeaf(const TRecordType& type, std::string_view name);

// FindLeaf by a table of the layout's paths made once, for a reader that
// looks up many names in one layout: the same leaf for every name. The type
// must outlive the table.
class LeafPaths {
 public:
  explicit LeafPaths(const TRecordType& type);

  // The index in type.Leaves of the leaf FindLeaf finds, or
  // type.Leaves.size() when there is none. (Inline: requests name fields
  // mostly in layout order, so the leaf after the last one found is tried
  // first; it is the table's answer exactly when it is the first leaf of
  // its path.)
  std::size_t Find(std::string_view name) {
    const std::vector<TLeaf>& leaves = type_->Leaves;
    std::size_t at = next_;
    if (at >= first_of_path_.size() || !first_of_path_[at] ||
        !EqualsIgnoreAsciiCase(leaves[at].Path, name)) {
      at = FindInTable(name);
      if (at == leaves.size()) return at;
    }
    next_ = at + 1;
    return at;
  }

 private:
  std::size_t FindInTable(std::string_view name) const;

  const TRecordType* type_;
  // path (without regard to case) -> its first leaf
  std::unordered_map<std::string, std::size_t, IgnoreAsciiCaseHash, IgnoreAsciiCaseEqual> paths_;
  std::vector<char> first_of_path_;  // by leaf: whether paths_ holds it for its path
  std::size_t next_ = 0;             // the leaf after the last one found
};

// FindLeaf, refusing unknown names and leaves that are not stored.
TLeaf RequireLeaf(const TRecordType& type, const std::string& name);

// Refuses a leaf that does not lie inside `image` at `base`, and pointers.
// (Inline: every value read or written is checked; the refusal is not.)
[[noreturn]] void RefuseLeafBounds(const Bytes& image, std::int64_t base, const TLeaf& leaf);
inline void CheckLeafBounds(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  const std::int64_t start = base + leaf.Offset;
  if (base < 0 || start < 0 || start + leaf.Size > static_cast<std::int64_t>(image.size()) ||
      leaf.Kind == lkPointer) {
    RefuseLeafBounds(image, base, leaf);
  }
}

}  // namespace corvane
