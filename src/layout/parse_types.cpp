#include "layout/parser.h"

#include <algorithm>

#include "platform/ascii.h"

namespace corvane {

namespace {

constexpr std::int64_t kArrayBoundLimit = 1000000;

std::string IndexText(std::int64_t index) { return "[" + std::to_string(index) + "]"; }

}  // namespace

TParser::TNestingGuard::TNestingGuard(TParser& parser) : parser_(parser) {
  if (parser_.depth_ >= kNestingLimit) {
    parser_.ParseError("declarations nest more than " + std::to_string(kNestingLimit) +
                       " levels deep");
  }
  ++parser_.depth_;
}

std::unique_ptr<TRecordType> TParser::ParseType() {
  TNestingGuard guard(*this);
  if (Matches(Peek(0), "Packed")) Advance();
  return ParseTypeBody();
}

std::unique_ptr<TRecordType> TParser::ParseTypeBody() {
  const TToken& next = Peek(0);
  if (Matches(next, "Record")) return ParseRecord();
  if (Matches(next, "Array")) return ParseArray();
  if (Matches(next, "Set")) return ParseSet();
  if (Matches(next, "^")) {
    Advance();
    ExpectIdentifier();  // not looked up: a pointer may name a type declared later
    return std::make_unique<TRecordType>("", Catalog.PointerSize(), lkPointer);
  }
  if (Matches(next, "String")) return ParseString();
  if (Matches(next, "(")) ParseError("enumerated types are not supported");
  if (next.Kind == tokNumber || Matches(next, "-")) {
    const std::int64_t low = ParseExpression();
    return ParseSubrange(low);
  }
  return ParseNamedType();
}

std::unique_ptr<TRecordType> TParser::ParseNamedType() {
  std::string name = ExpectIdentifier();
  if (Matches(Peek(0), ".") && Peek(1).Kind == tokIdentifier) {
    Advance();
    name += "." + Advance().Text;
  }
  if (const auto low = Catalog.GetConst(name); low && Matches(Peek(0), "..")) {
    return ParseSubrange(*low);
  }
  const TRecordType* found = Catalog.FindType(name);
  if (found == nullptr) ParseError("unknown type " + name);
  RequireLeafMemory(LeafMemory(*found));
  return found->Clone();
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
  auto type = std::make_unique<TRecordType>("", static_cast<std::int32_t>(capacity) + 1, lkString);
  type->Leaves.front().Capacity = static_cast<std::int32_t>(capacity);
  return type;
}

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
    const std::unique_ptr<TRecordType> member = ParseType();
    // The whole field list is measured before the first of its copies.
    const std::uint64_t member_bytes = LeafMemory(*member);
    std::int64_t list_size = 0;
    for (const std::string& name : names) {
      list_size += member->Size;
      RequireTypeSize(record->Size + list_size);
      record_bytes += member_bytes + member->Leaves.size() * (name.size() + 1);
      RequireLeafMemory(record_bytes);
    }
    for (const std::string& name : names) {
      AppendLeaves(*record, *member, name, record->Size);
      record->Size += member->Size;
    }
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

std::unique_ptr<TRecordType> TParser::ParseArray() {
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
    if (low < -kArrayBoundLimit || high > kArrayBoundLimit) ParseError("array range too large");
    dimensions.push_back({low, high});
    if (!Matches(Peek(0), ",")) break;
    Advance();
  }
  Expect("]");
  Expect("of");
  std::unique_ptr<TRecordType> element = ParseType();
  // The last dimension varies fastest: it is applied first, and each array
  // becomes the element of the next outer dimension.
  for (auto d = dimensions.rbegin(); d != dimensions.rend(); ++d) {
    const std::int64_t count = d->high - d->low + 1;
    RequireTypeSize(count * element->Size);
    const std::uint64_t prefix = std::max(IndexText(d->low).size(), IndexText(d->high).size()) + 1;
    const std::uint64_t leaves = element->Leaves.size();
    RequireLeafMemory(static_cast<std::uint64_t>(count) * (LeafMemory(*element) + leaves * prefix));
    std::unique_ptr<TRecordType> array = TRecordType::Empty(element->Storable);
    array->Leaves.reserve(static_cast<std::size_t>(count) * leaves);
    if (leaves == 0) {
      array->Size = static_cast<std::int32_t>(count * element->Size);
    } else {
      for (std::int64_t i = d->low; i <= d->high; ++i) {
        AppendLeaves(*array, *element, IndexText(i), array->Size);
        array->Size += element->Size;
      }
    }
    element = std::move(array);
  }
  return element;
}

std::unique_ptr<TRecordType> TParser::ParseSet() {
  Expect("Set");
  Expect("of");
  std::int64_t low = 0;
  std::int64_t high = 255;
  const TToken& next = Peek(0);
  if (next.Kind == tokIdentifier &&
      (EqualsIgnoreAsciiCase(next.Text, "Char") || EqualsIgnoreAsciiCase(next.Text, "Byte"))) {
    Advance();
  } else {
    low = ParseExpression();
    Expect("..");
    high = ParseExpression();
  }
  if (low < 0 || high > 255 || low > high) ParseError("unsupported set range");
  auto set = std::make_unique<TRecordType>("", high <= 31 ? 4 : 32, lkSet);
  set->Leaves.front().SetLow = static_cast<std::int32_t>(low);
  set->Leaves.front().SetHigh = static_cast<std::int32_t>(high);
  return set;
}

}  // namespace corvane
