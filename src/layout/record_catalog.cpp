/*
 * Stores types in a list and constants in a vector, both in order of registration, each with a
 * hash index keyed by the lower-case name. Lookups go through the index, listings walk the
 * sequence. Leaves are made only when a type is handed out for reading, so a type can be
 * registered and shared before that work is done.
 */
#include "layout/record_catalog.h"

#include "platform/ascii.h"

namespace corvane {

namespace {

struct BuiltInType {
  const char* name;
  std::int32_t size;  // 0: the pointer size
  LeafKind kind;
};

// Each name is a type of its own, not an alias: redeclaring DWord leaves LongWord and Cardinal as
// they were. "System.Word" is matched whole, dot included.
const BuiltInType kBuiltInTypes[] = {
    {"Byte", 1, lkUnsigned},      {"ShortInt", 1, lkSigned}, {"Boolean", 1, lkBoolean},
    {"Char", 1, lkChar},          {"AnsiChar", 1, lkChar},   {"Word", 2, lkUnsigned},
    {"SmallInt", 2, lkSigned},    {"LongInt", 4, lkSigned},  {"Cardinal", 4, lkUnsigned},
    {"LongWord", 4, lkUnsigned},  {"DWord", 4, lkUnsigned},  {"Int64", 8, lkSigned},
    {"UInt64", 8, lkUnsigned},    {"QWord", 8, lkUnsigned},  {"System.Word", 2, lkUnsigned},
    {"AnsiString", 0, lkPointer}, {"Pointer", 0, lkPointer},
};

}  // namespace

TRecordCatalog::TRecordCatalog(std::int32_t pointer_size) : pointer_size_(pointer_size) {
  for (const BuiltInType& t : kBuiltInTypes) {
    const std::int32_t size = t.size == 0 ? pointer_size : t.size;
    Register(t.name, std::make_unique<TRecordType>(t.name, size, t.kind), true);
  }
}

TRecordCatalog::~TRecordCatalog() = default;

// `type` must not be null. The old list node goes before its index entry, since the entry holds
// the iterator to it. A list is needed because its iterators survive changes to other nodes; in a
// vector, one erase would spoil the stored ones.
void TRecordCatalog::Register(const std::string& name, std::unique_ptr<TRecordType> type,
                              bool built_in) {
  type->Name = name;
  const std::string key = AsciiLower(name);
  auto found = type_index_.find(key);
  if (found != type_index_.end()) {
    types_.erase(found->second);
    type_index_.erase(found);
  }
  types_.push_back(TypeEntry{std::shared_ptr<TRecordType>(std::move(type)), built_in});
  type_index_.emplace(key, std::prev(types_.end()));
}

void TRecordCatalog::AddType(const std::string& name, std::unique_ptr<TRecordType> type) {
  Register(name, std::move(type), false);
}

// Constness stops at the shared_ptr, so Flatten can run on the stored type from a const method.
const TRecordType* TRecordCatalog::FindType(std::string_view name) const {
  auto found = type_index_.find(AsciiLower(name));
  if (found == type_index_.end()) return nullptr;
  found->second->type->Flatten();
  return found->second->type.get();
}

std::shared_ptr<const TRecordType> TRecordCatalog::ShareType(std::string_view name) const {
  auto found = type_index_.find(AsciiLower(name));
  return found == type_index_.end() ? nullptr : found->second->type;
}

std::vector<const TRecordType*> TRecordCatalog::Types() const {
  std::vector<const TRecordType*> all;
  for (const TypeEntry& entry : types_) {
    entry.type->Flatten();
    all.push_back(entry.type.get());
  }
  return all;
}

std::vector<const TRecordType*> TRecordCatalog::DeclaredTypes() const {
  std::vector<const TRecordType*> declared;
  for (const TypeEntry& entry : types_) {
    // A file that redeclares "Byte" gets an entry with built_in false, so its version is listed
    // here.
    if (entry.built_in) continue;
    entry.type->Flatten();
    declared.push_back(entry.type.get());
  }
  return declared;
}

// A repeated name takes the new value but keeps its place and first spelling: "Max" set to 5, then
// "MAX" to 7, lists as "Max=7".
void TRecordCatalog::SetConst(const std::string& name, std::int64_t value) {
  const std::string key = AsciiLower(name);
  auto found = constant_index_.find(key);
  if (found != constant_index_.end()) {
    constants_[found->second].second = value;
    return;
  }
  // The size is taken before the append, when it equals the position the new constant will have.
  constant_index_.emplace(key, constants_.size());
  constants_.emplace_back(name, value);
}

std::optional<std::int64_t> TRecordCatalog::GetConst(std::string_view name) const {
  auto found = constant_index_.find(AsciiLower(name));
  if (found == constant_index_.end()) return std::nullopt;
  return constants_[found->second].second;
}

std::vector<std::string> TRecordCatalog::Constants() const {
  std::vector<std::string> lines;
  for (const auto& [name, value] : constants_) lines.push_back(name + "=" + std::to_string(value));
  return lines;
}

}  // namespace corvane
