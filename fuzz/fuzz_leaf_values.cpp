// The value text of leaves, for every leaf kind, placed anywhere in or
// around a record image of any bytes:
// - every stored value that FormatLeafValue prints is printable ASCII and
//   parses back with ParseLeafValue to the same bytes (a string to the same
//   length and characters, a set to the same members; a boolean byte other
//   than 0 or 1 prints as its number, which a write refuses), and matches
//   itself with LeafValueMatches;
// - any text that ParseLeafValue accepts writes the field alone, matches
//   what it wrote, and prints as a text that writes the same bytes again;
//   numbers and set members take the values of an independent reading of
//   the number text; any text it refuses leaves the image as it was (a set
//   only cleared) and is refused with the kind's own message;
// - UnescapeValue refuses exactly the texts with a character outside 32 to
//   126.

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "layout/leaf_value.h"
#include "layout/record_type.h"
#include "number_text_model.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Shown;

namespace {

struct Placement {
  TLeaf leaf;
  std::int64_t base = 0;
  Bytes image;
};

std::string Describe(const Placement& at) {
  const TLeaf& leaf = at.leaf;
  return "leaf kind " + std::to_string(leaf.Kind) + " size " + std::to_string(leaf.Size) +
         " capacity " + std::to_string(leaf.Capacity) + " set " + std::to_string(leaf.SetLow) +
         ".." + std::to_string(leaf.SetHigh) + " at base " + std::to_string(at.base) + " offset " +
         std::to_string(leaf.Offset) + " of a " + std::to_string(at.image.size()) + "-byte image";
}

TLeaf ChooseLeaf(corvane::fuzz::InputReader& reader) {
  static const std::int32_t kIntegerSizes[] = {1, 2, 4, 8};
  TLeaf leaf;
  leaf.Path = "Node[2].Value";
  leaf.Kind = reader.Byte() % 7;
  switch (leaf.Kind) {
    case lkUnsigned:
    case lkSigned:
      leaf.Size = kIntegerSizes[reader.Byte() % 4];
      break;
    case lkString: {
      const std::uint8_t pick = reader.Byte();
      leaf.Capacity = pick < 200 ? 1 + pick % 12 : 1 + reader.Byte() % 255;
      leaf.Size = leaf.Capacity + 1;
      break;
    }
    case lkSet: {
      std::int32_t low = reader.Byte();
      std::int32_t high = reader.Byte();
      if (reader.Byte() & 1) {  // small sets are the common ones
        low %= 32;
        high %= 32;
      }
      leaf.SetLow = std::min(low, high);
      leaf.SetHigh = std::max(low, high);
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
  leaf.Offset = static_cast<std::int32_t>(reader.InRange(0, 6));
  return leaf;
}

// Mostly a field inside the image; sometimes one that reaches past either
// end of it.
Placement ChoosePlacement(corvane::fuzz::InputReader& reader) {
  Placement at;
  at.leaf = ChooseLeaf(reader);
  const std::uint8_t pick = reader.Byte();
  at.base = pick < 8 ? std::numeric_limits<std::int64_t>::min() / 2 + pick
                     : static_cast<std::int64_t>(pick % 9) - 1;
  const std::int64_t end = std::max<std::int64_t>(0, at.base) + at.leaf.Offset + at.leaf.Size;
  const std::int64_t slack = reader.InRange(-2, 5);
  at.image.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, end + slack)));
  for (std::uint8_t& byte : at.image) byte = reader.Byte();
  return at;
}

bool Inside(const Placement& at) {
  const std::int64_t start = at.base + at.leaf.Offset;
  return at.base >= 0 && start >= 0 &&
         start + at.leaf.Size <= static_cast<std::int64_t>(at.image.size());
}

std::size_t FieldStart(const Placement& at) {
  return static_cast<std::size_t>(at.base + at.leaf.Offset);
}

bool IsPrintable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte <= 126;
}

bool SameOutsideField(const Placement& at, const Bytes& other) {
  const std::size_t start = FieldStart(at);
  const std::size_t end = start + static_cast<std::size_t>(at.leaf.Size);
  return std::equal(at.image.begin(), at.image.begin() + static_cast<std::ptrdiff_t>(start),
                    other.begin()) &&
         std::equal(at.image.begin() + static_cast<std::ptrdiff_t>(end), at.image.end(),
                    other.begin() + static_cast<std::ptrdiff_t>(end));
}

bool SetBit(const std::uint8_t* field, std::int32_t v) { return (field[v / 8] >> (v % 8)) & 1; }

// Whether the field holds a bit that no member of the allowed range owns.
bool HasStrayBits(const TLeaf& leaf, const std::uint8_t* field) {
  for (std::int32_t v = 0; v < 8 * leaf.Size; ++v) {
    if (SetBit(field, v) && (v < leaf.SetLow || v > leaf.SetHigh)) return true;
  }
  return false;
}

// The field of `written` holds the value that `stored` shows when printed:
// all bytes for the plain kinds, length and characters (then zeros) for a
// string, the members of the allowed range (and nothing else) for a set.
bool SameValue(const TLeaf& leaf, const std::uint8_t* stored, const std::uint8_t* written) {
  switch (leaf.Kind) {
    case lkString: {
      if (stored[0] != written[0]) return false;
      const std::int32_t length = stored[0];
      return std::equal(stored, stored + 1 + length, written) &&
             std::all_of(written + 1 + length, written + leaf.Size,
                         [](std::uint8_t b) { return b == 0; });
    }
    case lkSet:
      for (std::int32_t v = 0; v < 8 * leaf.Size; ++v) {
        const bool allowed = v >= leaf.SetLow && v <= leaf.SetHigh;
        if (SetBit(written, v) != (allowed && SetBit(stored, v))) return false;
      }
      return true;
    default:
      return std::equal(stored, stored + leaf.Size, written);
  }
}

std::optional<std::string> ExpectedFormatRefusal(const Placement& at) {
  if (!Inside(at)) return "Field lies outside the record.";
  if (at.leaf.Kind == lkPointer) return "Pointer fields are not stored in DAT files.";
  if (at.leaf.Kind == lkString && at.image[FieldStart(at)] > at.leaf.Capacity) {
    return "Invalid Pascal short-string length in " + at.leaf.Path + ".";
  }
  return std::nullopt;
}

// Prints the stored value and writes the printed text back.
void CheckStoredValue(const Placement& at) {
  const std::optional<std::string> refusal = ExpectedFormatRefusal(at);
  std::string printed;
  try {
    printed = FormatLeafValue(at.image, at.base, at.leaf);
  } catch (const ToolError& error) {
    if (!refusal || error.what() != *refusal) {
      Fail(Describe(at) + ": printing refused with \"" + error.what() + "\"");
    }
    return;
  }
  if (refusal) Fail(Describe(at) + ": printed \"" + Shown(printed) + "\", expected " + *refusal);
  if (!std::all_of(printed.begin(), printed.end(), IsPrintable)) {
    Fail(Describe(at) + ": printed text \"" + Shown(printed) + "\" is not printable ASCII");
  }
  const std::uint8_t* stored = at.image.data() + FieldStart(at);
  Bytes written = at.image;
  const bool odd_boolean = at.leaf.Kind == lkBoolean && stored[0] > 1;
  try {
    ParseLeafValue(written, at.base, at.leaf, printed);
  } catch (const ToolError& error) {
    if (odd_boolean && error.what() == at.leaf.Path + " needs true or false.") return;
    Fail(Describe(at) + ": printed \"" + Shown(printed) + "\" is refused: " + error.what());
  }
  if (odd_boolean) Fail(Describe(at) + ": boolean byte " + printed + " was written back");
  if (!SameOutsideField(at, written)) {
    Fail(Describe(at) + ": writing \"" + Shown(printed) + "\" changed bytes outside the field");
  }
  if (!SameValue(at.leaf, stored, written.data() + FieldStart(at))) {
    Fail(Describe(at) + ": \"" + Shown(printed) + "\" does not write back the bytes it shows");
  }
  const bool matches_itself = !(at.leaf.Kind == lkSet && HasStrayBits(at.leaf, stored));
  if (LeafValueMatches(at.image, at.base, at.leaf, printed) != matches_itself) {
    Fail(Describe(at) + ": stored value " + (matches_itself ? "does not match" : "matches") +
         " its printed text \"" + Shown(printed) + "\"");
  }
}

std::string_view TrimBlanksAndControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// The members a set text names, or none when one part is no allowed member.
std::optional<std::set<std::int64_t>> SetMembers(const TLeaf& leaf, std::string_view text) {
  std::set<std::int64_t> members;
  if (TrimBlanksAndControls(text).empty()) return members;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = TrimBlanksAndControls(
        text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    const auto v = corvane::fuzz::SignedNumberModel(part);
    if (!v || *v < leaf.SetLow || *v > leaf.SetHigh) return std::nullopt;
    members.insert(*v);
    if (comma == std::string_view::npos) return members;
    start = comma + 1;
  }
}

std::string JoinedMembers(const std::set<std::int64_t>& members) {
  std::string text;
  for (const std::int64_t v : members) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

// The bytes that `text` must write into the field, or the message it must
// be refused with. Strings and chars are judged after the fact (their
// decoding is UnescapeValue's, checked on its own).
struct Expected {
  std::optional<std::string> refusal;
  std::optional<std::uint64_t> bits;   // integer kinds and booleans
  std::optional<std::string> printed;  // sets
};

Expected ExpectedWrite(const TLeaf& leaf, std::string_view text) {
  const std::string& path = leaf.Path;
  const int bits = 8 * leaf.Size;
  Expected expected;
  switch (leaf.Kind) {
    case lkUnsigned: {
      const auto value = corvane::fuzz::UnsignedNumberModel(text);
      if (!value) {
        expected.refusal = path + " needs an unsigned number.";
      } else if (bits < 64 && *value >> bits != 0) {
        expected.refusal = path + " is outside its native range.";
      } else {
        expected.bits = *value;
      }
      break;
    }
    case lkSigned: {
      const auto value = corvane::fuzz::SignedNumberModel(text);
      if (!value) {
        expected.refusal = path + " needs a number.";
      } else if (bits < 64 && (*value < -(std::int64_t{1} << (bits - 1)) ||
                               *value >= (std::int64_t{1} << (bits - 1)))) {
        expected.refusal = path + " is outside its native range.";
      } else {
        expected.bits = static_cast<std::uint64_t>(*value);
      }
      break;
    }
    case lkBoolean:
      if (EqualsIgnoreAsciiCase(text, "true") || text == "1") {
        expected.bits = 1;
      } else if (EqualsIgnoreAsciiCase(text, "false") || text == "0") {
        expected.bits = 0;
      } else {
        expected.refusal = path + " needs true or false.";
      }
      break;
    case lkSet:
      if (const auto members = SetMembers(leaf, text)) {
        expected.printed = JoinedMembers(*members);
      } else {
        expected.refusal = path + " holds members " + std::to_string(leaf.SetLow) + ".." +
                           std::to_string(leaf.SetHigh) + " only.";
      }
      break;
    default:
      break;
  }
  return expected;
}

bool IsTextRefusal(const TLeaf& leaf, const std::string& message) {
  if (message == "Values are printable ASCII; write other bytes as \\xNN.") return true;
  return leaf.Kind == lkChar ? message == leaf.Path + " needs exactly one character."
                             : message == leaf.Path + " exceeds its native Pascal string capacity.";
}

// Writes the input's text into the field.
void CheckWrittenText(const Placement& at, std::string_view text) {
  const TLeaf& leaf = at.leaf;
  const std::string what = Describe(at) + ": writing \"" + Shown(text) + "\"";
  Expected expected = ExpectedWrite(leaf, text);
  if (!Inside(at)) {
    expected = Expected{"Field lies outside the record.", std::nullopt, std::nullopt};
  } else if (leaf.Kind == lkPointer) {
    expected = Expected{"Pointer fields are not stored in DAT files.", std::nullopt, std::nullopt};
  }
  Bytes written = at.image;
  try {
    ParseLeafValue(written, at.base, leaf, text);
  } catch (const ToolError& error) {
    const std::string message = error.what();
    const bool text_kind = leaf.Kind == lkChar || leaf.Kind == lkString;
    const bool known = expected.refusal ? message == *expected.refusal
                                        : text_kind && Inside(at) && IsTextRefusal(leaf, message);
    if (!known) Fail(what + " refused with \"" + message + "\"");
    const bool cleared = leaf.Kind == lkSet && Inside(at);
    if (cleared ? !SameOutsideField(at, written) : written != at.image) {
      Fail(what + ": the refusal changed the image");
    }
    return;
  }
  if (expected.refusal) Fail(what + " was accepted, expected \"" + *expected.refusal + "\"");
  if (!SameOutsideField(at, written)) Fail(what + " changed bytes outside the field");
  const std::uint8_t* field = written.data() + FieldStart(at);
  if (expected.bits) {
    for (std::int32_t i = 0; i < leaf.Size; ++i) {
      if (field[i] != static_cast<std::uint8_t>(*expected.bits >> (8 * i))) {
        Fail(what + " stored other bytes than the value " + std::to_string(*expected.bits));
      }
    }
  }
  if (!LeafValueMatches(written, at.base, leaf, text)) Fail(what + ": it does not match itself");
  const std::string printed = FormatLeafValue(written, at.base, leaf);
  if (expected.printed && printed != *expected.printed) {
    Fail(what + " printed as \"" + printed + "\", expected \"" + *expected.printed + "\"");
  }
  Bytes again = written;
  ParseLeafValue(again, at.base, leaf, printed);
  if (again != written)
    Fail(what + ": its printed form \"" + Shown(printed) + "\" writes other bytes");
}

void CheckUnescape(std::string_view text) {
  const bool printable = std::all_of(text.begin(), text.end(), IsPrintable);
  try {
    const Bytes bytes = UnescapeValue(text);
    if (!printable) Fail("UnescapeValue accepted \"" + Shown(text) + "\"");
    if (bytes.size() > text.size() || (text.size() - bytes.size()) % 3 != 0) {
      Fail("UnescapeValue(\"" + Shown(text) + "\") gave " + std::to_string(bytes.size()) +
           " bytes, not one per character or escape");
    }
  } catch (const ToolError& error) {
    if (printable ||
        std::string(error.what()) != "Values are printable ASCII; write other bytes as \\xNN.") {
      Fail("UnescapeValue(\"" + Shown(text) + "\") refused with \"" + error.what() + "\"");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvane::fuzz::InputReader reader(data, size);
  const Placement at = ChoosePlacement(reader);
  const std::string_view text = reader.Rest();
  CheckStoredValue(at);
  CheckWrittenText(at, text);
  CheckUnescape(text);
  return 0;
}
