/*
 * Works out the layout of a declared type by recursive descent over the tokens: its size, its
 * leaves and whether it is storable. ParseType counts the nesting, ParseTypeBody chooses a method
 * by the next token, and records and arrays call ParseType again for what they contain. Both
 * measure the result against the size and leaf limits before they add parts to it. A type that is
 * merely named is shared from the catalog.
 */
#include "layout/parser.h"

#include <algorithm>

#include "platform/ascii.h"

namespace corvane {

namespace {

constexpr std::int64_t kArrayBoundLimit = 1000000;

}  // namespace

// The test comes before the increment because a constructor that throws gets no destructor call.
// The depth would otherwise stay raised after ParseConstSection catches the error and goes on with
// the same parser.
TParser::TNestingGuard::TNestingGuard(TParser& parser) : parser_(parser) {
  if (parser_.depth_ >= kNestingLimit) {
    parser_.ParseError("declarations nest more than " + std::to_string(kNestingLimit) +
                       " levels deep");
  }
  ++parser_.depth_;
}

// "Packed" changes nothing, since records are laid out without padding anyway. Only one is taken;
// a second is read as a type name.
TTypeUse TParser::ParseType() {
  TNestingGuard guard(*this);
  if (Matches(Peek(0), "Packed")) Advance();
  return ParseTypeBody();
}

TTypeUse TParser::ParseTypeBody() {
  const TToken& next = Peek(0);
  if (Matches(next, "Record")) return TTypeUse(ParseRecord());
  if (Matches(next, "Array")) return ParseArray();
  if (Matches(next, "Set")) return TTypeUse(ParseSet());
  if (Matches(next, "^")) {
    Advance();
    ExpectIdentifier();  // not looked up: a pointer may name a type declared later
    return TTypeUse(std::make_unique<TRecordType>("", Catalog.PointerSize(), lkPointer));
  }
  if (Matches(next, "String")) return TTypeUse(ParseString());
  if (Matches(next, "(")) ParseError("enumerated types are not supported");
  // A subrange that begins with a number or a minus. One that begins with the name of a constant
  // is told apart in ParseNamedType by the ".." after it.
  if (next.Kind == tokNumber || Matches(next, "-")) {
    const std::int64_t low = ParseExpression();
    return TTypeUse(ParseSubrange(low));
  }
  return ParseNamedType();
}

TTypeUse TParser::ParseNamedType() {
  std::string name = ExpectIdentifier();
  // Without an identifier after it the dot stays unread, so "System.;" looks up "System" alone.
  if (Matches(Peek(0), ".") && Peek(1).Kind == tokIdentifier) {
    Advance();
    name += '.';
    name += Advance().Text;
  }
  if (const auto low = Catalog.GetConst(name); low && Matches(Peek(0), "..")) {
    return TTypeUse(ParseSubrange(*low));
  }
  std::shared_ptr<const TRecordType> found = Catalog.ShareType(name);
  if (found == nullptr) ParseError("unknown type " + name);
  // A named type is charged as if its leaves were copied, because ParseTypeSection clones it for a
  // declaration such as `B = A`.
  RequireLeafMemory(LeafMemory(*found));
  return TTypeUse(std::move(found));
}

std::unique_ptr<TRecordType> TParser::ParseString() {
  Expect("String");
  if (!Matches(Peek(0), "[")) {
    // A dynamic string is a pointer in the record.
    return std::make_unique<TRecordType>("", Catalog.PointerSize(), lkPointer);
  }
  Advance();
  const std::int64_t capacity = ParseExpression();
  Expect("]");
  if (capacity < 1 || capacity > 255) ParseError("invalid short-string capacity");
  // One byte more than the capacity, for the length: String[20] takes 21 bytes.
  auto type = std::make_unique<TRecordType>("", static_cast<std::int32_t>(capacity) + 1, lkString);
  type->Leaves.front().Capacity = static_cast<std::int32_t>(capacity);
  return type;
}

// The caller has read the low bound, and its sign alone decides between an unsigned and a signed
// leaf. The size is the smallest of 1, 2, 4 and 8 bytes that passes the tests on the bounds:
// -128..127 takes one byte, -128..128 two.
std::unique_ptr<TRecordType> TParser::ParseSubrange(std::int64_t low) {
  Expect("..");
  const std::int64_t high = ParseExpression();
  std::int32_t size;
  if (low >= 0) {
    // The bound is compared as a signed value: a negative high bound needs
    // no more than one byte.
    size = high <= 255 ? 1 : high <= 65535 ? 2 : high <= 4294967295 ? 4 : 8;
    return std::make_unique<TRecordType>("", size, lkUnsigned);
  }
  if (low >= -128 && high <= 127) {
    size = 1;
  } else if (low >= -32768 && high <= 32767) {
    size = 2;
  } else if (low >= -2147483648LL && high <= 2147483647) {
    size = 4;
  } else {
    size = 8;
  }
  return std::make_unique<TRecordType>("", size, lkSigned);
}

// Members stand end to end, so the offset of a member is the record's size so far: a Word after a
// Boolean lies at 1.
std::unique_ptr<TRecordType> TParser::ParseRecord() {
  Expect("Record");
  std::unique_ptr<TRecordType> record = TRecordType::Empty(true);
  std::uint64_t record_bytes = 0;
  while (!Matches(Peek(0), "End")) {
    if (Matches(Peek(0), "case")) ParseError("variant records are not supported");
    std::vector<std::string> names{ExpectIdentifier()};
    while (Matches(Peek(0), ",")) {
      Advance();
      names.push_back(ExpectIdentifier());
    }
    Expect(":");
    TTypeUse member = ParseType();
    // The whole field list is measured before the first of its copies.
    const std::uint64_t member_bytes = LeafMemory(*member);
    // Kept in 64 bits, so that a sum past the 32-bit size range is still exact when
    // RequireTypeSize judges it.
    std::int64_t list_size = 0;
    for (const std::string& name : names) {
      list_size += member->Size;
      RequireTypeSize(record->Size + list_size);
      // An upper bound for the longer paths: the field name and one dot for each leaf. "Inner.A"
      // has that dot, "Node[1]" needs none.
      record_bytes += member_bytes + member->LeafCount() * (name.size() + 1);
      RequireLeafMemory(record_bytes);
    }
    // All names of the list refer to one type object. `member` stays usable after Share, as its
    // pointer still leads to the same object.
    const std::shared_ptr<const TRecordType> shared = member.Share();
    for (const std::string& name : names) {
      record->AddPart(TLeafSource{name, shared, record->Size});
      record->Size += member->Size;
    }
    // One member that is not storable settles it for the whole record.
    record->Storable = record->Storable && member->Storable;
    if (Matches(Peek(0), ";")) {
      Advance();
    } else if (!Matches(Peek(0), "End")) {
      ParseError("expected ; or End");
    }
  }
  Expect("End");
  return record;
}

TTypeUse TParser::ParseArray() {
  Expect("Array");
  Expect("[");
  struct Dimension {
    std::int64_t low, high;
  };
  std::vector<Dimension> dimensions;
  for (;;) {
    // Each dimension nests one level, so a long list of them cannot grow
    // the paths without bound either.
    if (depth_ + static_cast<int>(dimensions.size()) >= kNestingLimit) {
      ParseError("declarations nest more than " + std::to_string(kNestingLimit) + " levels deep");
    }
    const std::int64_t low = ParseExpression();
    Expect("..");
    const std::int64_t high = ParseExpression();
    if (high < low) ParseError("empty array range");
    // Limits an array to 2000001 elements, so the count times the element size fits in 64 bits
    // before it is checked.
    if (low < -kArrayBoundLimit || high > kArrayBoundLimit) ParseError("array range too large");
    dimensions.push_back({low, high});
    if (!Matches(Peek(0), ",")) break;
    Advance();
  }
  Expect("]");
  Expect("of");
  TTypeUse element = ParseType();
  // The last dimension varies fastest: it is applied first, and each array
  // becomes the element of the next outer dimension.
  for (auto d = dimensions.rbegin(); d != dimensions.rend(); ++d) {
    // For [1..2, 0..1] of Byte the first turn makes an array of 2 bytes, and the second makes two
    // of those, 4 bytes.
    const std::int64_t count = d->high - d->low + 1;
    RequireTypeSize(count * element->Size);
    // The longest index text belongs to one of the two bounds, so measuring both covers the
    // indexes between them. The extra one is for a dot.
    const std::uint64_t prefix = std::max(IndexText(d->low).size(), IndexText(d->high).size()) + 1;
    const std::uint64_t leaves = element->LeafCount();
    RequireLeafMemory(static_cast<std::uint64_t>(count) * (LeafMemory(*element) + leaves * prefix));
    std::unique_ptr<TRecordType> array = TRecordType::Empty(element->Storable);
    array->Size = static_cast<std::int32_t>(count * element->Size);
    if (leaves > 0) array->AddPart(TLeafSource{"", element.Share(), 0, true, d->low, d->high});
    element = TTypeUse(std::move(array));
  }
  return element;
}

std::unique_ptr<TRecordType> TParser::ParseSet() {
  Expect("Set");
  Expect("of");
  std::int64_t low = 0;
  std::int64_t high = 255;
  const TToken& next = Peek(0);
  // Recognized by name without asking the catalog, so redeclaring Char or Byte does not change a
  // set of them.
  if (next.Kind == tokIdentifier &&
      (EqualsIgnoreAsciiCase(next.Text, "Char") || EqualsIgnoreAsciiCase(next.Text, "Byte"))) {
    Advance();
  } else {
    low = ParseExpression();
    Expect("..");
    high = ParseExpression();
  }
  if (low < 0 || high > 255 || low > high) ParseError("unsupported set range");
  // The highest member alone decides the size: 1..31 takes 4 bytes, while 200..255 takes 32.
  auto set = std::make_unique<TRecordType>("", high <= 31 ? 4 : 32, lkSet);
  set->Leaves.front().SetLow = static_cast<std::int32_t>(low);
  set->Leaves.front().SetHigh = static_cast<std::int32_t>(high);
  return set;
}

}  // namespace corvane
