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
  // type.Leaves.size() when there is none.
  std::size_t Find(std::string_view name);

 private:
  const TRecordType* type_;
  // path (without regard to case) -> its first leaf
  std::unordered_map<std::string, std::size_t, IgnoreAsciiCaseHash, IgnoreAsciiCaseEqual> paths_;
  std::vector<char> first_of_path_;  // by leaf: whether paths_ holds it for its path
  std::size_t next_ = 0;             // the leaf after the last one found
};

// FindLeaf, refusing unknown names and leaves that are not stored.
TLeaf RequireLeaf(const TRecordType& type, const std::string& name);

// Refuses a leaf that does not lie inside `image` at `base`, and pointers.
void CheckLeafBounds(const Bytes& image, std::int64_t base, const TLeaf& leaf);

}  // namespace corvane
