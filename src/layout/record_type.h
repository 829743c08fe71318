#pragma once

#include <cstdint>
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

// A type of records.112, described only by its flattened leaves: nested
// records and arrays survive in the leaf paths alone.
class TRecordType {
 public:
  // A scalar: one leaf with an empty path covering the whole value.
  TRecordType(std::string name, std::int32_t size, std::int32_t kind);

  // An empty record or array that the parser fills with AppendLeaves.
  static std::unique_ptr<TRecordType> Empty(bool storable);

  // An independent copy; every use of a named type in a declaration works on
  // one, so a declared type never changes afterwards.
  std::unique_ptr<TRecordType> Clone() const;

  std::string Name;  // empty for anonymous types built while parsing
  std::int32_t Size = 0;
  TLeafArray Leaves;
  bool Storable = true;  // false when any part is of kind lkPointer

 private:
  TRecordType() = default;
};

// Appends a copy of every leaf of `source` to `target`, moved by `offset` and
// with `prefix` put in front of its path: an empty path becomes the prefix,
// an index path ("[3]") is joined directly, a field path with a ".". The
// caller grows target.Size itself.
void AppendLeaves(TRecordType& target, const TRecordType& source, std::string_view prefix,
                  std::int32_t offset);

}  // namespace corvane
