#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/record_type.h"
#include "platform/bytes.h"
#include "request/entry_list.h"

namespace corvane {

// The records of one image found by the stored bytes of their fields, for a
// caller that selects records of the same image again and again (one
// request after another on the image it keeps): the records it finds for a
// Match section, and the refusals it raises, are exactly those of the scan
// of EditRecords, in time that does not grow with the record count. The
// scan tests each record entry by entry and stops at the first entry that
// does not match; the index looks up one entry after another among the
// records that held all earlier ones, and so meets (and refuses) an entry's
// field and value exactly when some record reaches that entry. A field is
// indexed when a Match first names it; Changed keeps the index true after a
// record is rewritten or appended.
class RecordIndex {
 public:
  explicit RecordIndex(const TRecordType& type) : type_(type), paths_(type) {}

  struct Selection {
    std::int64_t count = 0;
    std::int64_t index = 0;  // the last matching record
  };
  Selection Select(const Bytes& image, const EntryList& match);
  void Changed(const Bytes& image, std::int64_t record);

  // RequireLeaf by a table of the layout's paths made once: the same leaf,
  // the same refusals. The leaf stays valid until the next call. (Inline:
  // every field of every request is looked up; a refusal is not.)
  const TLeaf& Leaf(std::string_view name) {
    const std::size_t at = paths_.Find(name);
    if (at == type_.Leaves.size() || type_.Leaves[at].Kind == lkPointer) return Required(name);
    return type_.Leaves[at];
  }

 private:
  // The records whose field holds one key (the bytes a Match value is
  // compared with), ascending. A group that lost its records stays, empty.
  struct Group {
    std::string key;
    std::size_t hash = 0;
    std::vector<std::int64_t> records;
  };

  // One field's index: the groups of its keys in flat arrays, found by an
  // open-addressing table of their hashes, so that an index of many records
  // is a few blocks of memory rather than a node or two for each record.
  struct LeafIndex {
    TLeaf leaf;
    std::vector<std::uint32_t> group_of;  // by record
    std::vector<Group> groups;
    // Open addressing: a slot holds a group's number plus one (0 when empty)
    // and the high half of its key's hash.
    struct Slot {
      std::uint32_t group = 0;
      std::uint32_t hash = 0;
    };
    std::vector<Slot> slots;

    // The group of `key`; null when no record ever held it.
    const Group* Find(std::string_view key) const;
    // The group of `key`, made when there is none yet.
    std::uint32_t GroupOf(std::string_view key);

   private:
    std::size_t SlotOf(std::string_view key, std::size_t hash) const;
  };
  LeafIndex& Indexed(const Bytes& image, const TLeaf& leaf);
  // RequireLeaf itself, for a name the table lacks or a pointer: it refuses.
  const TLeaf& Required(std::string_view name);

  const TRecordType& type_;
  TLeaf required_;  // what RequireLeaf returned, for a name the table lacks
  std::map<std::int32_t, LeafIndex> leaves_;  // by offset
  LeafPaths paths_;
  Bytes scratch_;  // a Match value as a record would store it
};

}  // namespace corvane
