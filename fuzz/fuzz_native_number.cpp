// The native number codecs against a model of their rules:
// - ParseNativeUnsigned gives exactly the model's value (no sign but "+",
//   below 256 characters), and agrees with the number text of integer leaves
//   wherever the two forms overlap;
// - WriteNativeNumber either stores the value's low bytes at the offset and
//   nothing else, or refuses with the message of the first failed test and
//   leaves the image as it was;
// - ReadNativeLongWord reads the four bytes or refuses outside the image.

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "layout/number_text.h"
#include "native/native_codecs.h"
#include "number_text_model.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Shown;

namespace {

std::string Outcome(const std::optional<std::uint64_t>& value) {
  return value ? std::to_string(*value) : std::string("refused");
}

void CheckNumberText(std::string_view text) {
  std::optional<std::uint64_t> expected = corvane::fuzz::UnsignedNumberModel(text);
  if (text.size() >= 256) expected.reset();
  const std::optional<std::uint64_t> parsed = ParseNativeUnsigned(text);
  if (parsed != expected) {
    Fail("ParseNativeUnsigned(\"" + Shown(text) + "\") gave " + Outcome(parsed) + ", expected " +
         Outcome(expected));
  }
  if (text.size() < 256 && ParseUnsignedNumberText(text) != parsed) {
    Fail("native and leaf number text disagree on \"" + Shown(text) + "\": " + Outcome(parsed) +
         " and " + Outcome(ParseUnsignedNumberText(text)));
  }
}

// Offsets near the ends of the 32-bit range catch sums that wrap.
std::int32_t ChooseOffset(corvane::fuzz::InputReader& reader) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::uint8_t choice = reader.Byte();
  switch (choice % 16) {
    case 0:
      return kMax;
    case 1:
      return kMax - 3;
    case 2:
      return kMin;
    case 3:
      return -1;
    default:
      return static_cast<std::int32_t>(reader.InRange(-2, 20));
  }
}

std::uint64_t WidthMaximum(std::int32_t width) {
  return width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
}

// The message WriteNativeNumber must raise, or none for a write.
std::optional<std::string> ExpectedWriteRefusal(const Bytes& image, std::int32_t offset,
                                                std::int32_t width, std::uint64_t largest,
                                                std::string_view text, bool boolean,
                                                std::uint64_t& value) {
  if (boolean) {
    if (EqualsIgnoreAsciiCase(text, "true")) {
      value = 1;
    } else if (EqualsIgnoreAsciiCase(text, "false")) {
      value = 0;
    } else {
      return "Boolean fields require true or false.";
    }
  } else {
    std::optional<std::uint64_t> number = corvane::fuzz::UnsignedNumberModel(text);
    if (text.size() >= 256) number.reset();
    if (!number) return "Invalid unsigned numeric field.";
    value = *number;
  }
  if (value > largest || offset < 0 ||
      std::int64_t{offset} + width > static_cast<std::int64_t>(image.size())) {
    return "Numeric field is outside its native storage range.";
  }
  return std::nullopt;
}

// The choices come first; the rest of the input is the text.
void CheckWriteNumber(corvane::fuzz::InputReader& reader) {
  Bytes image(static_cast<std::size_t>(reader.InRange(0, 16)));
  for (std::uint8_t& byte : image) byte = reader.Byte();
  const std::int32_t offset = ChooseOffset(reader);
  const auto width = static_cast<std::int32_t>(reader.InRange(1, 8));
  const std::uint8_t mode = reader.Byte();
  const bool boolean = mode & 1;
  // Mostly the width's own maximum, as the callers pass; sometimes less.
  const std::uint64_t largest =
      (mode & 6) == 0 ? reader.Bits(8) & WidthMaximum(width) : WidthMaximum(width);
  const std::string_view text = reader.Rest();

  std::uint64_t value = 0;
  const std::optional<std::string> refusal =
      ExpectedWriteRefusal(image, offset, width, largest, text, boolean, value);
  Bytes written = image;
  const std::string call = "WriteNativeNumber(size " + std::to_string(image.size()) + ", offset " +
                           std::to_string(offset) + ", width " + std::to_string(width) +
                           ", largest " + std::to_string(largest) + ", \"" + Shown(text) + "\", " +
                           (boolean ? "boolean" : "number") + ")";
  try {
    WriteNativeNumber(written, offset, width, largest, text, boolean);
  } catch (const ToolError& error) {
    if (!refusal || error.what() != *refusal) {
      Fail(call + " refused with \"" + error.what() + "\", expected " +
           (refusal ? "\"" + *refusal + "\"" : std::string("a write")));
    }
    if (written != image) Fail(call + " changed the image before refusing");
    return;
  }
  if (refusal) Fail(call + " wrote, expected \"" + *refusal + "\"");
  Bytes expected = image;
  for (std::int32_t i = 0; i < width; ++i) {
    expected[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  if (written != expected) Fail(call + " stored other bytes than the value's low bytes");
}

void CheckReadLongWord(corvane::fuzz::InputReader& reader) {
  Bytes image(static_cast<std::size_t>(reader.InRange(0, 12)));
  for (std::uint8_t& byte : image) byte = reader.Byte();
  const std::int32_t offset = ChooseOffset(reader);
  const bool inside =
      offset >= 0 && std::int64_t{offset} + 4 <= static_cast<std::int64_t>(image.size());
  const std::string call = "ReadNativeLongWord(size " + std::to_string(image.size()) + ", offset " +
                           std::to_string(offset) + ")";
  try {
    const std::uint32_t value = ReadNativeLongWord(image, offset);
    if (!inside) Fail(call + " read outside the image");
    std::uint32_t expected = 0;
    for (int i = 3; i >= 0; --i)
      expected = (expected << 8) | image[static_cast<std::size_t>(offset + i)];
    if (value != expected) Fail(call + " gave " + std::to_string(value));
  } catch (const ToolError& error) {
    if (inside || std::string(error.what()) != "Integer lies outside the record.") {
      Fail(call + " refused with \"" + error.what() + "\"");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckNumberText(std::string_view(reinterpret_cast<const char*>(data), size));
  // The same bytes once more as choices: an image, a place, a text.
  corvane::fuzz::InputReader reader(data, size);
  CheckReadLongWord(reader);
  CheckWriteNumber(reader);
  return 0;
}
