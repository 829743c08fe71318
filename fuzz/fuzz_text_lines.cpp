// The decoder that request files and records.112 share. For any bytes: no
// line holds a CR or LF, and the joined length is the lines' characters plus
// two for each. For bytes without a byte-order mark: the lines are the bytes
// cut at CR LF, LF and lone CR. The same characters written as UTF-8,
// UTF-16 LE or UTF-16 BE behind their byte-order mark decode to the same
// lines.

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/text_file.h"

using namespace corvane;
using corvane::fuzz::Fail;
using Lines = std::vector<std::string>;

namespace {

void CheckShape(const platform::TextLines& text, const char* form) {
  std::uint64_t joined = 0;
  for (const std::string& line : text.lines) {
    if (line.find_first_of("\r\n") != std::string::npos) {
      Fail(std::string(form) + ": a line holds a line end: \"" + corvane::fuzz::Shown(line) + "\"");
    }
    joined += line.size() + 2;
  }
  if (joined != text.joined_length) {
    Fail(std::string(form) + ": joined length " + std::to_string(text.joined_length) +
         ", the lines make " + std::to_string(joined));
  }
}

bool StartsWithMark(const std::vector<std::uint8_t>& b) {
  return (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ||
         (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) ||
         (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF);
}

// Lines of 8-bit text: CR LF, LF and lone CR each end one; a last line
// without an end still counts, an empty text has none.
Lines ExpectedLines(const std::vector<std::uint8_t>& bytes) {
  std::string normal;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r') {
      normal += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      normal += c;
    }
  }
  Lines lines;
  std::size_t start = 0;
  while (start < normal.size()) {
    const std::size_t end = normal.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(normal.substr(start));
      break;
    }
    lines.push_back(normal.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::uint8_t> AsUtf8(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out = {0xEF, 0xBB, 0xBF};
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      out.push_back(b);
    } else {
      out.push_back(static_cast<std::uint8_t>(0xC0 | (b >> 6)));
      out.push_back(static_cast<std::uint8_t>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

std::vector<std::uint8_t> AsUtf16(const std::vector<std::uint8_t>& bytes, bool big_endian) {
  std::vector<std::uint8_t> out;
  if (big_endian) {
    out = {0xFE, 0xFF};
  } else {
    out = {0xFF, 0xFE};
  }
  for (const std::uint8_t b : bytes) {
    out.push_back(big_endian ? 0 : b);
    out.push_back(big_endian ? b : 0);
  }
  return out;
}

std::string Difference(const Lines& got, const Lines& expected) {
  std::size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  auto line = [](const Lines& lines, std::size_t at) {
    return at < lines.size() ? "\"" + corvane::fuzz::Shown(lines[at]) + "\"" : std::string("none");
  };
  return std::to_string(got.size()) + " lines for " + std::to_string(expected.size()) + "; line " +
         std::to_string(i + 1) + " is " + line(got, i) + ", expected " + line(expected, i);
}

void CheckSameLines(const Lines& expected, const std::vector<std::uint8_t>& encoded,
                    const char* form) {
  const platform::TextLines text = platform::DecodeTextLines(encoded);
  CheckShape(text, form);
  if (text.lines != expected) Fail(std::string(form) + ": " + Difference(text.lines, expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const platform::TextLines raw = platform::DecodeTextLines(bytes);
  CheckShape(raw, "as given");
  // The joined text, which keeps the bytes of text that needs no decoding,
  // is exactly the decoded lines each followed by CR LF.
  std::string joined;
  for (const std::string& line : raw.lines) joined += line + "\r\n";
  if (platform::JoinText(std::string(bytes.begin(), bytes.end())) != joined) {
    Fail("the joined text differs from the joined lines");
  }
  if (StartsWithMark(bytes)) return 0;

  const Lines expected = ExpectedLines(bytes);
  if (raw.lines != expected) Fail("8-bit text: " + Difference(raw.lines, expected));
  CheckSameLines(expected, AsUtf8(bytes), "UTF-8");
  CheckSameLines(expected, AsUtf16(bytes, false), "UTF-16 LE");
  CheckSameLines(expected, AsUtf16(bytes, true), "UTF-16 BE");
  return 0;
}
