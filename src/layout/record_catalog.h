#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout/record_type.h"

namespace corvane {

// The named types and integer constants of one records.112, on top of the
// built-in scalar types. Names are compared without regard to ASCII case.
class TRecordCatalog {
 public:
  // Registers the 17 built-in scalar types; pointers take `pointer_size`
  // bytes (the program passes 8).
  explicit TRecordCatalog(std::int32_t pointer_size);
  ~TRecordCatalog();
  TRecordCatalog(const TRecordCatalog&) = delete;
  TRecordCatalog& operator=(const TRecordCatalog&) = delete;

  std::int32_t PointerSize() const { return pointer_size_; }

  // Takes `type` under `name` (its Name becomes `name`); an earlier type of
  // that name in any case is freed and the new one goes to the end, so a
  // later declaration replaces an earlier one.
  void AddType(const std::string& name, std::unique_ptr<TRecordType> type);

  // The registered object itself with its leaves made (Flatten), or null;
  // callers that build on it clone it.
  const TRecordType* FindType(std::string_view name) const;

  // The registered object as it stands, leaves made or not, shared by the
  // types built on it, which it outlives even when a later declaration
  // replaces it; null when there is none. For the parser.
  std::shared_ptr<const TRecordType> ShareType(std::string_view name) const;

  // Every registered type in insertion order, and those a file declared
  // (every type but the untouched built-ins), with their leaves made.
  std::vector<const TRecordType*> Types() const;
  std::vector<const TRecordType*> DeclaredTypes() const;

  void SetConst(const std::string& name, std::int64_t value);
  std::optional<std::int64_t> GetConst(std::string_view name) const;
  // The constants as "name=value" lines in the order first declared.
  std::vector<std::string> Constants() const;

  // Reads the records file at `path` and passes its text to ReadRecordsText
  // with `symbols` defined for its conditional directives (records_file.h,
  // whose LoadRecordsFile is what the programs call).
  void LoadFromFile(const std::string& path, const std::vector<std::string>& symbols);

 private:
  struct TypeEntry {
    std::shared_ptr<TRecordType> type;
    bool built_in;
  };
  void Register(const std::string& name, std::unique_ptr<TRecordType> type, bool built_in);

  std::int32_t pointer_size_;
  std::list<TypeEntry> types_;
  std::unordered_map<std::string, std::list<TypeEntry>::iterator> type_index_;
  std::vector<std::pair<std::string, std::int64_t>> constants_;
  std::unordered_map<std::string, std::size_t> constant_index_;
};

}  // namespace corvane
