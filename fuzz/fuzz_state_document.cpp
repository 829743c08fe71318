// ParseStateDocument on any text either refuses with one of its own messages,
// naming a line of the text, or splits it into blocks so that every line
// after the first header belongs to exactly one block, byte for byte and in
// order, each header is a bracketed line that is no request section, only
// comments and blank lines precede the first header, and the blocks written
// out again through the export's line builders parse back to the same
// blocks.

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"
#include "state/state_document.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Shown;

namespace {

constexpr const char kName[] = "DOC";

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

bool IsKnownRefusal(const std::string& message, std::size_t line_count) {
  const std::string prefix = std::string(kName) + " line ";
  if (!message.starts_with(prefix)) return false;
  std::size_t at = prefix.size();
  std::size_t line = 0;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9') {
    line = line * 10 + static_cast<std::size_t>(message[at++] - '0');
    if (line > line_count) return false;
  }
  if (line == 0 || !message.substr(at).starts_with(": ")) return false;
  const std::string rest = message.substr(at + 2);
  return rest == "expected a block header such as [set-record FILE.dat]." ||
         rest == "a block header names a write command." || rest.starts_with("unknown command ") ||
         (rest.starts_with("use [") && rest.ends_with("]."));
}

void CheckBlocks(const std::vector<std::string>& lines, const StateDocument& document) {
  std::size_t next = 0;  // the next line of the text not yet accounted for
  for (const StateBlock& block : document.blocks) {
    if (block.line < 1 || block.line > lines.size()) Fail("a block header outside the text");
    for (; next + 1 < block.line; ++next) {
      // Lines before the first header are comments or blank.
      if (&block != &document.blocks.front()) Fail("a line belongs to no block");
      const std::string line = Trimmed(lines[next]);
      if (!line.empty() && line[0] != ';' && line[0] != '#') {
        Fail("content before the first header: " + Shown(line));
      }
    }
    const std::string header = Trimmed(lines[block.line - 1]);
    if (header.size() < 2 || header.front() != '[' || header.back() != ']') {
      Fail("a header that is no bracketed line: " + Shown(header));
    }
    const std::string name = AsciiLower(header.substr(1, header.size() - 2));
    if (name == "match" || name == "fields" || name == "options") {
      Fail("a request section taken for a header");
    }
    next = block.line;
    for (const std::string_view line : block.Lines()) {
      if (next >= lines.size() || lines[next] != line) Fail("a block line differs from the text");
      ++next;
    }
  }
  if (document.blocks.empty()) {
    for (const std::string& raw : lines) {
      const std::string line = Trimmed(raw);
      if (!line.empty() && line[0] != ';' && line[0] != '#') Fail("content without a block");
    }
  } else if (next != lines.size()) {
    Fail("lines after the last block are lost");
  }
}

// The blocks written out with the export's builders parse back the same.
void CheckWrittenBack(const StateDocument& document) {
  std::vector<std::string> written;
  for (const StateBlock& block : document.blocks) {
    written.push_back(BlockHeaderLine(block.command, block.arguments));
    for (const std::string_view line : block.Lines()) written.emplace_back(line);
  }
  const StateDocument again = ParseStateDocument(kName, written);
  if (again.blocks.size() != document.blocks.size()) Fail("written back: another block count");
  for (std::size_t i = 0; i < again.blocks.size(); ++i) {
    const StateBlock& a = again.blocks[i];
    const StateBlock& b = document.blocks[i];
    if (a.command != b.command || a.arguments != b.arguments || a.Lines() != b.Lines()) {
      Fail("written back: block " + std::to_string(i) + " differs");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::TextLines text =
      platform::DecodeTextLines(std::vector<std::uint8_t>(data, data + size));
  StateDocument document;
  try {
    document = ParseStateDocument(kName, text.lines);
  } catch (const ToolError& error) {
    if (!IsKnownRefusal(error.what(), text.lines.size())) {
      Fail(std::string("an unknown refusal: ") + Shown(error.what()));
    }
    return 0;
  }
  CheckBlocks(text.lines, document);
  CheckWrittenBack(document);
  return 0;
}
