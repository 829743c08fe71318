// The field-level change that corvane-preview prints, between two images of
// records of one type, for any layout the input describes (every leaf kind,
// credentials, reserved filler, pointers, bytes between leaves) and any pair
// of images (changed bytes, records appended or dropped, a partial record at
// the end):
// - the reported leaves and HiddenBytesChanged together cover exactly the
//   bytes that differ, every leaf whose value text changed is reported, and
//   no credential shows a value;
// - every printed value is the text `list` prints and writes back the bytes
//   it shows;
// - a change that cannot be printed is refused only for a listed string
//   whose stored length exceeds its capacity, with list's message.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "change/record_change.h"
#include "fuzz_check.h"
#include "layout/record_list.h"
#include "layout/record_type.h"
#include "platform/output.h"
#include "platform/tool_error.h"
#include "support/change_check.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::InputReader;

namespace {

// Base names by the role they give a leaf.
const char* const kNames[] = {"Value", "UserPass", "Res", "CryptKey", "Unused", "Name", "PW"};

TLeaf ChooseLeaf(InputReader& reader, std::size_t index) {
  static const std::int32_t kIntegerSizes[] = {1, 2, 4, 8};
  TLeaf leaf;
  const std::string name = kNames[reader.Byte() % std::size(kNames)];
  leaf.Path = (reader.Byte() & 1) ? "N" + std::to_string(index) + "." + name
                                  : name + "[" + std::to_string(index) + "]";
  leaf.Kind = reader.Byte() % 7;
  switch (leaf.Kind) {
    case lkUnsigned:
    case lkSigned:
      leaf.Size = kIntegerSizes[reader.Byte() % 4];
      break;
    case lkString:
      leaf.Capacity = 1 + reader.Byte() % 10;
      leaf.Size = leaf.Capacity + 1;
      break;
    case lkSet: {
      const std::int32_t low = reader.Byte() % 40;
      const std::int32_t high = low + reader.Byte() % 40;
      leaf.SetLow = low;
      leaf.SetHigh = std::min(high, 255);
      leaf.Size = leaf.SetHigh <= 31 ? 4 : 32;
      break;
    }
    case lkPointer:
      leaf.Size = 8;
      break;
    default:  // boolean, char
      leaf.Size = 1;
      break;
  }
  return leaf;
}

// Leaves in offset order, some with bytes between them or after the last.
std::unique_ptr<TRecordType> ChooseType(InputReader& reader) {
  std::unique_ptr<TRecordType> type = TRecordType::Empty(true);
  type->Name = "TFuzz";
  const std::size_t count = 1 + reader.Byte() % 8;
  std::int32_t offset = 0;
  for (std::size_t i = 0; i < count; ++i) {
    offset += reader.Byte() % 3 == 0 ? reader.Byte() % 3 : 0;
    TLeaf leaf = ChooseLeaf(reader, i);
    leaf.Offset = offset;
    offset += leaf.Size;
    type->Leaves.push_back(std::move(leaf));
  }
  type->Size = offset + reader.Byte() % 2;
  return type;
}

// String lengths within their capacities, unless the input asks otherwise.
void KeepLengths(const TRecordType& type, Bytes& image) {
  const auto size = static_cast<std::size_t>(type.Size);
  for (std::size_t base = 0; base + size <= image.size(); base += size) {
    for (const TLeaf& leaf : type.Leaves) {
      if (leaf.Kind != lkString) continue;
      std::uint8_t& length = image[base + static_cast<std::size_t>(leaf.Offset)];
      length = static_cast<std::uint8_t>(length % (leaf.Capacity + 1));
    }
  }
}

Bytes ChooseImage(InputReader& reader, const TRecordType& type) {
  const auto size = static_cast<std::size_t>(type.Size);
  Bytes image(size * (reader.Byte() % 4) + (reader.Byte() % 5 == 0 ? reader.Byte() % size : 0));
  const std::uint8_t density = reader.Byte();
  for (std::uint8_t& byte : image) byte = reader.Byte() < density ? reader.Byte() : 0;
  return image;
}

Bytes Mutated(InputReader& reader, const TRecordType& type, const Bytes& before) {
  Bytes after = before;
  const std::size_t edits = reader.Byte() % 8;
  for (std::size_t i = 0; i < edits && !after.empty(); ++i) {
    after[static_cast<std::size_t>(
        reader.InRange(0, static_cast<std::int64_t>(after.size()) - 1))] = reader.Byte();
  }
  const auto size = static_cast<std::size_t>(type.Size);
  switch (reader.Byte() % 4) {
    case 0: {
      const Bytes more = ChooseImage(reader, type);
      after.insert(after.end(), more.begin(), more.end());
      break;
    }
    case 1:
      after.resize(after.size() - std::min(after.size(), size * (1 + reader.Byte() % 2)));
      break;
    default:
      break;
  }
  return after;
}

// A refusal names a listed string whose length is above its capacity in
// one of the images.
void CheckRefusal(const TRecordType& type, const Bytes& before, const Bytes& after,
                  const std::string& message) {
  const auto size = static_cast<std::size_t>(type.Size);
  for (const TLeaf& leaf : type.Leaves) {
    if (leaf.Kind != lkString || !IsListedByDefault(leaf) ||
        message != "Invalid Pascal short-string length in " + leaf.Path + ".") {
      continue;
    }
    for (const Bytes* image : {&before, &after}) {
      for (std::size_t base = 0; base + size <= image->size(); base += size) {
        if ((*image)[base + static_cast<std::size_t>(leaf.Offset)] > leaf.Capacity) return;
      }
    }
  }
  Fail("refused with \"" + message + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader reader(data, size);
  const std::unique_ptr<TRecordType> type = ChooseType(reader);
  const bool keep_lengths = reader.Byte() % 8 != 0;
  Bytes before = ChooseImage(reader, *type);
  Bytes after =
      reader.Byte() % 8 == 0 ? ChooseImage(reader, *type) : Mutated(reader, *type, before);
  if (keep_lengths) {
    KeepLengths(*type, before);
    KeepLengths(*type, after);
  }
  StringOutput out;
  try {
    PrintRecordChange(out, *type, before, after);
  } catch (const ToolError& error) {
    CheckRefusal(*type, before, after, error.what());
    return 0;
  }
  std::string fault;
  try {
    fault = testing::CheckPrintedChange(*type, before, after, out.Text());
  } catch (const ToolError& error) {
    fault = std::string("the check met ") + error.what();
  }
  if (!fault.empty()) Fail(fault + "\n" + out.Text());
  return 0;
}
