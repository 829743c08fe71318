#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The storage kind of a leaf. The codes are compared and kept in TLeaf as
// plain numbers; KindName prints them.
enum LeafKind : std::int32_t {
  lkUnsigned = 0,  // little-endian unsigned integer of 1, 2, 4 or 8 bytes
  lkSigned = 1,    // little-endian two's-complement integer of 1, 2, 4 or 8 bytes
  lkBoolean = 2,   // one byte, 0 false, 1 true
  lkChar = 3,      // one byte
  lkString = 4,    // length byte, then Capacity character bytes
  lkSet = 5,       // bit v of byte (v div 8) is member v; 4 or 32 bytes
  lkPointer = 6,   // pointers and dynamic strings: never stored in a DAT file
};

// One flattened scalar field of a record type.
struct TLeaf {
  std::string Path;  // "Node[2].Address"; empty for a type that is itself a scalar
  std::int32_t Offset = 0;
  std::int32_t Size = 0;
  std::int32_t Kind = lkUnsigned;  // a LeafKind code
  std::int32_t Capacity = 0;       // lkString: n of String[n]; 0 otherwise
  std::int32_t SetLow = 0;         // lkSet: lowest member allowed; 0 otherwise
  std::int32_t SetHigh = 0;        // lkSet: highest member allowed; 0 otherwise
};

using TLeafArray = std::vector<TLeaf>;

class TRecordType;

// Receives one leaf; the object is valid only during the call.
using LeafVisitor = std::function<void(const TLeaf&)>;

// A member of a type whose leaves are not made yet: the leaves of `Type`
// under the path `Name`, moved by `Offset`; or, for an array, those of
// elements Low to High of `Type`, each under "[i]" and Type->Size apart.
struct TLeafSource {
  std::string Name;  // a field name; empty for the elements of an array
  std::shared_ptr<const TRecordType> Type;
  std::int32_t Offset = 0;
  bool Indexed = false;
  std::int64_t Low = 0;
  std::int64_t High = 0;
};

// A type of records.112, described only by its flattened leaves: nested
// records and arrays survive in the leaf paths alone.
//
// The parser records what a record or an array consists of (Parts) and makes
// the leaves only when the type is looked up (Flatten): a command that shows
// one type of a file of many then lays out only that one, each of its leaves
// made once with its whole path, instead of every type of the file with each
// leaf copied once for every level of nesting. Its size, storability and the
// number and memory of its leaves are known without the leaves.
class TRecordType {
 public:
  // A scalar: one leaf with an empty path covering the whole value.
  TRecordType(std::string name, std::int32_t size, std::int32_t kind);

  // An empty record or array that the parser fills with AppendLeaves or
  // AddPart.
  static std::unique_ptr<TRecordType> Empty(bool storable);

  // An independent copy; every use of a named type in a declaration works on
  // one, so a declared type never changes afterwards.
  std::unique_ptr<TRecordType> Clone() const;

  std::string Name;  // empty for anonymous types built while parsing
  std::int32_t Size = 0;
  TLeafArray Leaves;               // complete once Flatten has run, or when Parts is empty
  bool Storable = true;            // false when any part is of kind lkPointer
  std::vector<TLeafSource> Parts;  // the leaves still to be made, in order

  // Appends a member whose leaves are made by Flatten. The caller grows Size.
  void AddPart(TLeafSource part);

  // Makes the leaves of Parts, appended to Leaves in order, and forgets the
  // parts; nothing when there are none.
  void Flatten();

  // Every leaf in order, made or not, without making the ones not made: for
  // a reader that looks at each leaf once, as the schema printer does.
  void ForEachLeaf(const LeafVisitor& visit) const;

  // The number of leaves and the characters of all their paths, made or not.
  std::uint64_t LeafCount() const;
  std::uint64_t PathCharacters() const;

 private:
  TRecordType() = default;

  // What Parts add to Leaves: how many leaves, the characters of their
  // paths, and how many of those paths are empty or begin with an index.
  struct PathCounts {
    std::uint64_t leaves = 0;
    std::uint64_t characters = 0;
    std::uint64_t empty = 0;
    std::uint64_t indexed = 0;
  };
  PathCounts Counts() const;
  PathCounts parts_;
};

// "[index]", made without a heap allocation for each element of an array.
class IndexText {
 public:
  explicit IndexText(std::int64_t index);
  std::string_view View() const { return {text_, size_}; }
  std::size_t size() const { return size_; }

 private:
  char text_[24];
  std::size_t size_;
};

// Appends a copy of every leaf of `source` to `target`, moved by `offset` and
// with `prefix` put in front of its path: an empty path becomes the prefix,
// an index path ("[3]") is joined directly, a field path with a ".". The
// caller grows target.Size itself.
void AppendLeaves(TRecordType& target, const TRecordType& source, std::string_view prefix,
                  std::int32_t offset);

}  // namespace corvane
