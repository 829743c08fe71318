// The short-string codecs against their rules: WriteNativeString stores
// exactly length, characters and zero filler, or refuses with the message of
// the first failed test and leaves the image as it was; what it stored reads
// back unchanged; ReadNativeString returns the counted bytes of any image or
// refuses a field outside it or a length above the capacity.

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "native/native_codecs.h"
#include "platform/tool_error.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Shown;

namespace {

// Three of every sixteen choice bytes give an extreme or negative offset. The others stay between
// -2 and 24, near an image of at most 40 bytes, so both fitting and overhanging fields occur.
std::int32_t ChooseOffset(corvane::fuzz::InputReader& reader) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  switch (reader.Byte() % 16) {
    case 0:
      return kMax;
    case 1:
      return std::numeric_limits<std::int32_t>::min();
    case 2:
      return -1;
    default:
      return static_cast<std::int32_t>(reader.InRange(-2, 24));
  }
}

// A field takes capacity + 1 bytes, the length byte first, so its last byte at offset + capacity
// must be below the image size. With offset 4 and capacity 5, ten bytes are enough and nine are
// not. The sum is 64-bit because the largest offset would overflow a 32-bit one.
bool FieldFits(const Bytes& image, std::int32_t offset, std::int32_t capacity) {
  return offset >= 0 && std::int64_t{offset} + capacity < static_cast<std::int64_t>(image.size());
}

std::string Describe(const char* what, const Bytes& image, std::int32_t offset,
                     std::int32_t capacity) {
  return std::string(what) + "(size " + std::to_string(image.size()) + ", offset " +
         std::to_string(offset) + ", capacity " + std::to_string(capacity) + ")";
}

void CheckRead(const Bytes& image, std::int32_t offset, std::int32_t capacity) {
  const std::string call = Describe("ReadNativeString", image, offset, capacity);
  std::optional<std::string> refusal;
  // The bounds test must come first, since the length byte may be indexed only once the field is
  // known to fit.
  if (!FieldFits(image, offset, capacity)) {
    refusal = "String lies outside the qualified record.";
  } else if (image[static_cast<std::size_t>(offset)] > capacity) {
    refusal = "Invalid native string length.";
  }
  try {
    const std::string value = ReadNativeString(image, offset, capacity);
    if (refusal) Fail(call + " read, expected \"" + *refusal + "\"");
    // When a read is expected, the count is at most the capacity, so this range ends inside the
    // image. A count of 3 at offset 4 compares bytes 5 to 7; the filler after them may hold
    // anything.
    const auto start = image.begin() + offset + 1;
    if (value != std::string(start, start + image[static_cast<std::size_t>(offset)])) {
      Fail(call + " gave \"" + Shown(value) + "\", not the counted bytes");
    }
  } catch (const ToolError& error) {
    if (!refusal || error.what() != *refusal) {
      Fail(call + " refused with \"" + error.what() + "\"");
    }
  }
}

// The order of the tests decides which message is expected when several rules are broken: place,
// then length, then characters. A five-character value with a tab, for capacity 3, expects the
// capacity message.
std::optional<std::string> ExpectedWriteRefusal(const Bytes& image, std::int32_t offset,
                                                std::int32_t capacity, std::string_view value) {
  if (!FieldFits(image, offset, capacity)) {
    return "String field lies outside the qualified native record.";
  }
  if (value.size() > static_cast<std::size_t>(capacity)) {
    return "Value exceeds the native Pascal string capacity.";
  }
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) return "Current writes accept printable ASCII only.";
  }
  return std::nullopt;
}

void CheckWrite(const Bytes& image, std::int32_t offset, std::int32_t capacity,
                std::string_view value) {
  const std::string call =
      Describe("WriteNativeString", image, offset, capacity) + " of \"" + Shown(value) + "\"";
  const std::optional<std::string> refusal = ExpectedWriteRefusal(image, offset, capacity, value);
  Bytes written = image;
  try {
    WriteNativeString(written, offset, capacity, value);
  } catch (const ToolError& error) {
    if (!refusal || error.what() != *refusal) {
      Fail(call + " refused with \"" + error.what() + "\", expected " +
           (refusal ? "\"" + *refusal + "\"" : std::string("a write")));
    }
    if (written != image) Fail(call + " changed the image before refusing");
    return;
  }
  if (refusal) Fail(call + " wrote, expected \"" + *refusal + "\"");
  // The expected field is built over a copy of the old image, so the comparison also catches a
  // write outside the field. For capacity 5, "abc" becomes 3, a, b, c, 0, 0.
  Bytes expected = image;
  const auto start = static_cast<std::size_t>(offset);
  // The bound is inclusive because the length byte adds one to the capacity. Clearing first
  // removes what the old bytes left behind the new text.
  for (std::size_t i = 0; i <= static_cast<std::size_t>(capacity); ++i) expected[start + i] = 0;
  expected[start] = static_cast<std::uint8_t>(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    expected[start + 1 + i] = static_cast<std::uint8_t>(value[i]);
  }
  if (written != expected) Fail(call + " stored other bytes than length, text and zero filler");
  if (ReadNativeString(written, offset, capacity) != value) Fail(call + " does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvane::fuzz::InputReader reader(data, size);
  Bytes image(static_cast<std::size_t>(reader.InRange(0, 40)));
  for (std::uint8_t& byte : image) byte = reader.Byte();
  const std::int32_t offset = ChooseOffset(reader);
  // The layouts declare capacities of 1 to 255, mostly small ones that fit
  // the image; 0 is the degenerate field of a length byte alone.
  const std::uint8_t pick = reader.Byte();
  // A pick below 224 gives 0 to 30, for example 100 gives 7; the others draw another byte for the
  // full 0 to 255. No capacity exceeds what one length byte can count.
  const std::int32_t capacity = pick < 224 ? pick % 31 : reader.Byte();
  CheckRead(image, offset, capacity);
  // The text is taken last because it is whatever input the earlier choices left over.
  CheckWrite(image, offset, capacity, reader.Rest());
  return 0;
}
