// TryParseIPv4 accepts exactly four dot-separated decimal parts of one to
// three digits, each at most 255, and nothing else; its value has the first
// part in the high byte. Every address printed as dotted text, with or
// without leading zeros, is accepted back with the same value.

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "edits/ip_address.h"
#include "fuzz_check.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Shown;

namespace {

// Split at every dot first, then judge the parts: a different road to the
// same rule than the parser's left-to-right scan.
std::optional<std::uint32_t> ExpectedIPv4(std::string_view text) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 3) return std::nullopt;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (error != std::errc() || end != part.data() + part.size() || number > 255) {
      return std::nullopt;
    }
    value = (value << 8) | number;
    if (++parts > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts != 4) return std::nullopt;
  return value;
}

std::string Outcome(const std::optional<std::uint32_t>& value) {
  return value ? std::to_string(*value) : std::string("refused");
}

void CheckText(std::string_view text) {
  const std::optional<std::uint32_t> parsed = TryParseIPv4(text);
  const std::optional<std::uint32_t> expected = ExpectedIPv4(text);
  if (parsed != expected) {
    Fail("TryParseIPv4(\"" + Shown(text) + "\") gave " + Outcome(parsed) + ", expected " +
         Outcome(expected));
  }
}

// The address as dotted text; `zeros` picks, per part, how many leading
// zeros pad it up to three digits.
std::string DottedText(std::uint32_t address, std::uint8_t zeros) {
  std::string text;
  for (int part = 0; part < 4; ++part) {
    std::string digits = std::to_string((address >> (24 - 8 * part)) & 0xFF);
    const std::size_t pad = (zeros >> (2 * part)) & 3;
    const std::size_t width = std::min<std::size_t>(3, digits.size() + pad);
    digits.insert(0, width - digits.size(), '0');
    if (part > 0) text += '.';
    text += digits;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckText(text);

  corvane::fuzz::InputReader reader(data, size);
  const auto address = static_cast<std::uint32_t>(reader.Bits(4));
  const std::string dotted = DottedText(address, reader.Byte());
  const std::optional<std::uint32_t> back = TryParseIPv4(dotted);
  if (back != address) {
    Fail("dotted text \"" + dotted + "\" of " + std::to_string(address) + " parsed as " +
         Outcome(back));
  }
  return 0;
}
