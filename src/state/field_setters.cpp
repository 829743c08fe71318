/*
 * Remembers which blocks set which fields and throws a ToolError at the first clash between a new
 * block and an earlier one. CheckRecord groups blocks by target file and record and tests the
 * earlier value texts against the changed image; CheckCommand groups them by command and arguments
 * and compares the texts themselves. Either way a block is remembered only once it has passed.
 * Only pointers to blocks are stored, so the blocks must stay alive and in place while the checks
 * go on.
 */
#include "state/field_setters.h"

#include <algorithm>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"
#include "request/request_file.h"

namespace corvane {

namespace {

struct FieldEntry {
  std::size_t line = 0;  // the document line
  std::string_view name;
  std::string_view value;
};

// The entries of a block's Fields section, with their document lines.
std::vector<FieldEntry> FieldEntries(const StateBlock& block) {
  std::vector<FieldEntry> entries;
  const std::vector<std::string_view> lines = block.Lines();
  bool in_fields = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const RequestLine line = ReadRequestLine(lines[k]);
    if (line.kind == RequestLine::Kind::kSection) in_fields = line.IsSection("fields");
    if (in_fields && line.kind == RequestLine::Kind::kEntry && !line.name.empty()) {
      entries.push_back({block.line + 1 + k, line.name, line.value});
    }
  }
  return entries;
}

ToolError Contradiction(const std::string& document_name, const FieldEntry& later,
                        const FieldEntry& earlier) {
  return ToolError(document_name + " line " + std::to_string(later.line) + ": " +
                   DisplayText(later.name) + ": line " + std::to_string(earlier.line) +
                   " sets this field of this record to another value.");
}

// "set-server" with the argument "Telnet" gives the key "set-server telnet".
std::string CommandKey(const StateBlock& block) {
  std::string key = block.command;
  for (const std::string& argument : block.arguments) key += " " + AsciiLower(argument);
  return key;
}

}  // namespace

void FieldSetters::CheckRecord(const StateBlock& block, const std::string& target,
                               const TRecordType& type, std::int64_t record, const Bytes& image) {
  // Blocks mostly name the file of the block before.
  if (last_target_ == nullptr || *last_target_ != target) {
    // std::map keeps its elements in place, so both cached pointers still hold after other targets
    // are added.
    const auto at = files_.try_emplace(target).first;
    last_target_ = &at->first;
    last_file_ = &at->second;
  }
  FileSetters& file = *last_file_;
  // The record is used as an index, so it must not be negative.
  const auto slot = static_cast<std::size_t>(record);
  // Room for every record at once, not one record at a time.
  const std::size_t records = image.size() / static_cast<std::size_t>(type.Size);
  // An image of 10 records makes 10 slots at once; record 12 would make 13.
  if (file.first.size() <= slot) file.first.resize(std::max(slot + 1, records), nullptr);
  // The first block on a record has nothing to be compared with, so its fields are not even
  // parsed.
  if (file.first[slot] == nullptr) {
    file.first[slot] = &block;
    return;
  }
  std::vector<const StateBlock*> earlier{file.first[slot]};
  const auto [from, to] = file.later.equal_range(record);
  for (auto it = from; it != to; ++it) earlier.push_back(it->second);
  LeafPaths paths(type);
  const std::vector<FieldEntry> later = FieldEntries(block);
  for (const StateBlock* before : earlier) {
    for (const FieldEntry& set : FieldEntries(*before)) {
      const std::size_t leaf = paths.Find(set.name);
      // Find returns the number of leaves for a name this layout does not hold; such an entry set
      // nothing to compare.
      if (leaf == type.Leaves.size()) continue;
      for (const FieldEntry& now : later) {
        // Only a field named by both blocks counts; one that the later block changes without
        // naming it raises nothing here.
        if (paths.Find(now.name) != leaf) continue;
        if (!LeafValueMatches(image, record * type.Size, type.Leaves[leaf], set.value)) {
          throw Contradiction(document_name_, now, set);
        }
      }
    }
  }
  file.later.emplace(record, &block);
}

void FieldSetters::CheckCommand(const StateBlock& block) {
  std::vector<const StateBlock*>& earlier = commands_[CommandKey(block)];
  if (!earlier.empty()) {
    const std::vector<FieldEntry> later = FieldEntries(block);
    for (const StateBlock* before : earlier) {
      for (const FieldEntry& set : FieldEntries(*before)) {
        for (const FieldEntry& now : later) {
          // Names match in any case but values must be the same text, so "1" and "01" clash.
          if (EqualsIgnoreAsciiCase(now.name, set.name) && now.value != set.value) {
            throw Contradiction(document_name_, now, set);
          }
        }
      }
    }
  }
  earlier.push_back(&block);
}

}  // namespace corvane
