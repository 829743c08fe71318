#include "layout/record_edit.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

struct RecordOptions {
  bool create = false;
  std::string unique_field;  // empty: none
};

// One pass over the entries: the list holds each key once, whatever its case.
RecordOptions ReadOptions(const EntryList& options) {
  RecordOptions result;
  std::string_view create;
  for (const EntryList::Entry entry : options) {
    OnEntry("options", entry, [&] {
      if (EqualsIgnoreAsciiCase(entry.key, "Create")) {
        create = entry.value;
      } else if (EqualsIgnoreAsciiCase(entry.key, "UniqueField")) {
        result.unique_field = entry.value;
      } else {
        throw ToolError("Options are Create and UniqueField.");
      }
    });
  }
  result.create = EqualsIgnoreAsciiCase(create, "true");
  if (!create.empty() && !result.create && !EqualsIgnoreAsciiCase(create, "false")) {
    throw ToolError("Create is true or false.");
  }
  return result;
}

std::int64_t RecordBase(const TRecordType& type, std::int64_t index) { return index * type.Size; }

struct Selection {
  std::int64_t count = 0;
  std::int64_t index = 0;  // the last matching record
};

// Every record whose leaves hold all Match values. A record's test stops at
// its first entry that does not match, and a field is looked up only when a
// record reaches its entry: with no records, no entry is examined at all.
Selection SelectRecords(const TRecordType& type, const Bytes& image, const EntryList& match) {
  std::vector<std::optional<TLeaf>> leaves(match.Size());
  Selection selection;
  const std::int64_t count = static_cast<std::int64_t>(image.size()) / type.Size;
  for (std::int64_t index = 0; index < count; ++index) {
    bool matches = true;
    for (std::size_t i = 0; i < match.Size() && matches; ++i) {
      const EntryList::Entry entry = match.At(i);
      if (!leaves[i]) leaves[i] = RequireLeaf(type, std::string(entry.key));
      matches = LeafValueMatches(image, RecordBase(type, index), *leaves[i], entry.value);
    }
    if (matches) {
      ++selection.count;
      selection.index = index;
    }
  }
  return selection;
}

// The stored value of an integer leaf as a signed 64-bit number; an 8-byte
// unsigned value above the signed range cannot be read so.
std::int64_t StoredInteger(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  const std::string text = FormatLeafValue(image, base, leaf);
  std::int64_t value = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
    throw ToolError("\"" + text + "\" is an invalid integer");
  }
  return value;
}

// Numbers the appended record at `index`: one above the largest value the
// existing records hold, and at least 1.
void AssignUniqueValue(const TRecordType& type, Bytes& updated, std::int64_t index,
                       const std::string& name) {
  const TLeaf leaf = RequireLeaf(type, name);
  if (leaf.Kind != lkUnsigned && leaf.Kind != lkSigned) {
    throw ToolError("UniqueField must be numeric.");
  }
  std::int64_t largest = 0;
  for (std::int64_t i = 0; i < index; ++i) {
    largest = std::max(largest, StoredInteger(updated, RecordBase(type, i), leaf));
  }
  // The next number past the signed range has no signed field to hold it;
  // an unsigned one takes it through the unsigned text.
  if (leaf.Kind == lkSigned && largest == std::numeric_limits<std::int64_t>::max()) {
    throw ToolError(leaf.Path + " is outside its native range.");
  }
  const std::uint64_t next = static_cast<std::uint64_t>(largest) + 1;
  ParseLeafValue(updated, RecordBase(type, index), leaf, std::to_string(next));
}

// The option and row checks and the selection: the record to change, or
// the index a record is appended at.
template <typename Select>
RecordEdit ChooseRecord(const TDataFile& row, const TRecordType& type, const Bytes& image,
                        const EntryList& match, const RecordOptions& chosen, Select select) {
  if (row.SingleRecord && (!match.Empty() || chosen.create)) {
    throw ToolError(std::string(row.FileName) + " holds one record; use only Fields.");
  }
  if (!row.SingleRecord && match.Empty()) {
    throw ToolError("A Match section selects the record to change.");
  }

  Selection selection{1, 0};
  if (!row.SingleRecord) selection = select();
  if (selection.count > 1) {
    throw ToolError("Match selects " + std::to_string(selection.count) +
                    " records; add fields to select one.");
  }
  if (selection.count == 0 && !chosen.create) {
    throw ToolError("No record matches; set Create=true to append one.");
  }
  RecordEdit edit{Bytes(), selection.index, selection.count == 0};
  if (edit.appended) edit.index = static_cast<std::int64_t>(image.size()) / type.Size;
  return edit;
}

// Writes the request into `updated`, which already holds room for an
// appended record: the new record's Match values and number, then Fields.
template <typename LeafOf>
void WriteRequest(const TRecordType& type, Bytes& updated, const RecordEdit& edit,
                  const EntryList& match, const EntryList& fields, const RecordOptions& chosen,
                  LeafOf leaf_of) {
  if (edit.appended) {
    // The new record satisfies the Match section.
    for (const EntryList::Entry entry : match) {
      OnEntry("match", entry, [&] {
        ParseLeafValue(updated, RecordBase(type, edit.index), leaf_of(entry.key), entry.value);
      });
    }
    if (!chosen.unique_field.empty()) {
      AssignUniqueValue(type, updated, edit.index, chosen.unique_field);
    }
  }
  for (const EntryList::Entry entry : fields) {
    OnEntry("fields", entry, [&] {
      const TLeaf& leaf = leaf_of(entry.key);
      if (!chosen.unique_field.empty() && EqualsIgnoreAsciiCase(leaf.Path, chosen.unique_field)) {
        throw ToolError("UniqueField is assigned by corvane.");
      }
      ParseLeafValue(updated, RecordBase(type, edit.index), leaf, entry.value);
    });
  }
}

}  // namespace

RecordEdit EditRecords(const TDataFile& row, const TRecordType& type, const Bytes& image,
                       const EntryList& match, const EntryList& fields, const EntryList& options) {
  const RecordOptions chosen = ReadOptions(options);
  RecordEdit edit = ChooseRecord(row, type, image, match, chosen,
                                 [&] { return SelectRecords(type, image, match); });
  // The one copy of the image, made with room for an appended record, so
  // that appending does not copy it again.
  const std::size_t appended = edit.appended ? static_cast<std::size_t>(type.Size) : 0;
  edit.updated.reserve(image.size() + appended);
  edit.updated.assign(image.begin(), image.end());
  edit.updated.resize(image.size() + appended, 0);
  WriteRequest(type, edit.updated, edit, match, fields, chosen,
               [&](std::string_view name) { return RequireLeaf(type, std::string(name)); });
  return edit;
}

RecordEdit EditRecordsInPlace(const TDataFile& row, const TRecordType& type, Bytes& image,
                              const EntryList& match, const EntryList& fields,
                              const EntryList& options, RecordIndex& index) {
  const RecordOptions chosen = ReadOptions(options);
  const RecordEdit edit = ChooseRecord(row, type, image, match, chosen, [&] {
    const RecordIndex::Selection found = index.Select(image, match);
    return Selection{found.count, found.index};
  });
  if (edit.appended) image.resize(image.size() + static_cast<std::size_t>(type.Size), 0);
  WriteRequest(type, image, edit, match, fields, chosen,
               [&](std::string_view name) -> const TLeaf& { return index.Leaf(name); });
  index.Changed(image, edit.index);
  return edit;
}

}  // namespace corvane
