#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layout/record_type.h"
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

// FindLeaf, refusing unknown names and leaves that are not stored.
TLeaf RequireLeaf(const TRecordType& type, const std::string& name);

// Refuses a leaf that does not lie inside `image` at `base`, and pointers.
void CheckLeafBounds(const Bytes& image, std::int64_t base, const TLeaf& leaf);

}  // namespace corvane
