#include "state/state_document.h"

#include <algorithm>
#include <optional>

#include "commands/command_table.h"
#include "platform/ascii.h"
#include "platform/parallel.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"
#include "request/request_file.h"

namespace corvane {

namespace {

// Lines are trimmed as the requests they carry trim theirs.
std::string_view Trim(std::string_view text) { return TrimBlanksAndControls(text); }

// Expects a trimmed line. The parser asks this only before the first header; later comment and
// blank lines join the block's text.
bool IsCommentOrBlank(std::string_view line) {
  return line.empty() || line.front() == ';' || line.front() == '#';
}

// The request section names, which a header can never be.
bool IsRequestSection(std::string_view name) {
  return EqualsIgnoreAsciiCase(name, "match") || EqualsIgnoreAsciiCase(name, "fields") ||
         EqualsIgnoreAsciiCase(name, "options");
}

// Calls take(word) for each word of a header, in order: the runs of
// characters between blanks and tabs, viewing the text.
template <typename Take>
void ForEachWord(std::string_view text, Take take) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    if (at > start) take(text.substr(start, at - start));
  }
}

std::string Usage(const CommandRow& row) {
  std::string text = "[" + std::string(row.word);
  for (std::string_view argument : row.block.arguments) text += " " + std::string(argument);
  return text + "]";
}

std::string CommandList(const std::vector<const CommandRow*>& kinds) {
  std::string text;
  for (const CommandRow* row : kinds) {
    if (!text.empty()) text += ", ";
    text += row->word;
  }
  return text;
}

// Being [[noreturn]], it lets OpenBlock use `command` right after the end() check without an else
// branch.
[[noreturn]] void FailAt(const std::string& name, std::size_t line, const std::string& message) {
  throw ToolError(name + " line " + std::to_string(line) + ": " + message);
}

// The block a header line opens.
StateBlock OpenBlock(const std::string& document, std::size_t line, std::string_view name) {
  // The command word and the count of all words; the arguments are taken
  // once the count is right.
  std::string_view first;
  std::size_t count = 0;
  ForEachWord(name, [&](std::string_view word) {
    if (count++ == 0) first = word;
  });
  if (count == 0) FailAt(document, line, "a block header names a write command.");
  const std::string word = AsciiLower(first);
  static const std::vector<const CommandRow*> kinds = BlockKinds();
  const auto command = std::find_if(kinds.begin(), kinds.end(),
                                    [&](const CommandRow* row) { return word == row->word; });
  if (command == kinds.end()) {
    FailAt(document, line,
           "unknown command " + DisplayText(first) + "; a block is one of " + CommandList(kinds) +
               ".");
  }
  if (count != (*command)->block.arguments.size() + 1) {
    FailAt(document, line, "use " + Usage(**command) + ".");
  }
  StateBlock block;
  block.line = line;
  block.command = word;
  block.arguments.reserve(count - 1);
  ForEachWord(name, [&, skipped = false](std::string_view argument) mutable {
    if (skipped) block.arguments.emplace_back(argument);
    skipped = true;
  });
  return block;
}

// Escapes the edge blanks of the value `text` holds from `at` on.
void EscapeEdgeBlanksFrom(std::string& text, std::size_t at) {
  if (text.size() == at) return;
  if (text.back() == ' ') text.replace(text.size() - 1, 1, "\\x20");
  if (text[at] == ' ') text.replace(at, 1, "\\x20");
}

}  // namespace

namespace {

// A header line that a scan met: its number within the scanned piece of the
// text, where it and the line after it start, and its name.
struct HeaderAt {
  std::size_t line = 0;  // from 1
  std::size_t start = 0;
  std::size_t next = 0;
  std::string_view name;  // between the brackets
};

// What the scan of a piece of the text finds: its headers, the number of its
// lines, and the first line before its first header that is neither a
// comment nor blank (0: none), which refuses the document when no header
// comes before the piece.
struct PieceScan {
  std::vector<HeaderAt> headers;
  std::size_t lines = 0;
  std::size_t stray = 0;
};

// The piece [begin, end) of `all`, which starts a line and ends one.
PieceScan ScanPiece(std::string_view all, std::size_t begin, std::size_t end) {
  PieceScan scan;
  // An exported block takes a few hundred characters; room for one block in
  // 512 spares the list the moves (and fresh pages) of growing.
  scan.headers.reserve((end - begin) / 512);
  ForEachLine(all.substr(begin, end - begin), [&](std::string_view raw) {
    const auto start = static_cast<std::size_t>(raw.data() - all.data());
    const std::size_t next = std::min(start + raw.size() + 2, all.size());
    ++scan.lines;
    // Most lines of a block start with a character that is neither a blank
    // nor "[": such a line is no header, so it belongs to the block as it is.
    const bool open = scan.headers.empty();
    if (raw.empty() || static_cast<unsigned char>(raw.front()) <= 32 || raw.front() == '[' ||
        open) {
      const std::string_view line = Trim(raw);
      const bool bracketed = line.size() >= 2 && line.front() == '[' && line.back() == ']';
      const std::string_view header = bracketed ? line.substr(1, line.size() - 2) : "";
      if (bracketed && !IsRequestSection(header)) {
        scan.headers.push_back({scan.lines, start, next, header});
      } else if (open && scan.stray == 0 && !IsCommentOrBlank(line)) {
        scan.stray = scan.lines;
      }
    }
  });
  return scan;
}

// Where the text is cut into `count` pieces: after the line end nearest
// past each even share, so that every piece holds whole lines (each CR LF
// ends a line, whatever comes before it).
std::vector<std::size_t> PieceBounds(std::string_view all, std::size_t count) {
  std::vector<std::size_t> bounds{0};
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t share = std::max(bounds.back(), all.size() / count * i);
    const std::size_t end = all.find("\r\n", share == 0 ? 0 : share - 1);
    if (end == std::string_view::npos) break;
    if (end + 2 > bounds.back() && end + 2 < all.size()) bounds.push_back(end + 2);
  }
  bounds.push_back(all.size());
  return bounds;
}

// Pieces of at least this size are scanned side by side.
constexpr std::size_t kScannedPiece = std::size_t{2} << 20;

}  // namespace

// The text is scanned for its headers in pieces, side by side on a large
// document; the blocks are then made in order, so that the first fault in
// the text is the one refused, as a scan line after line would meet it.
StateDocument ParseStateDocument(const std::string& name, std::string text) {
  StateDocument document;
  document.text = std::make_shared<const std::string>(std::move(text));
  const std::string_view all = *document.text;
  const std::vector<std::size_t> bounds =
      PieceBounds(all, platform::PiecesFor(all.size(), kScannedPiece, 4));
  std::vector<PieceScan> scans(bounds.size() - 1);
  platform::RunPieces(scans.size(), [&](std::size_t piece) {
    scans[piece] = ScanPiece(all, bounds[piece], bounds[piece + 1]);
  });
  document.blocks.reserve(all.size() / 512);
  // Every line that is no header belongs to the block open above it, so a
  // block's text runs from the line after its header up to the next header
  // (or the end): it is set when the block ends, not grown line by line.
  std::size_t text_start = 0;
  const auto end_block = [&](std::size_t end) {
    if (!document.blocks.empty() && end > text_start) {
      document.blocks.back().text = all.substr(text_start, end - text_start);
    }
  };
  // The name of the last header: an export's blocks mostly repeat the one
  // before, whose block then gives the command and arguments again.
  std::string_view last_name;
  std::size_t lines_before = 0;  // of the pieces before
  for (const PieceScan& scan : scans) {
    if (document.blocks.empty() && scan.stray != 0) {
      FailAt(name, lines_before + scan.stray,
             "expected a block header such as [set-record FILE.dat].");
    }
    for (const HeaderAt& header : scan.headers) {
      end_block(header.start);
      if (!document.blocks.empty() && header.name == last_name) {
        StateBlock block;
        block.line = lines_before + header.line;
        block.command = document.blocks.back().command;
        block.arguments = document.blocks.back().arguments;
        document.blocks.push_back(std::move(block));
      } else {
        document.blocks.push_back(OpenBlock(name, lines_before + header.line, header.name));
      }
      last_name = header.name;
      text_start = header.next;
    }
    lines_before += scan.lines;
  }
  end_block(all.size());
  return document;
}

std::vector<std::string_view> StateBlock::Lines() const {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&lines](std::string_view each) { lines.push_back(each); });
  return lines;
}

// A string that holds a CR LF of its own would count as two lines and shift the numbers in later
// messages.
StateDocument ParseStateDocument(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return ParseStateDocument(name, std::move(text));
}

std::string BlockRequest(const StateBlock& block, const std::vector<std::size_t>& left_out) {
  // Copies the text as it stands, so a last line without CR LF stays without one; the loop below
  // ends every line it keeps with CR LF.
  if (left_out.empty()) return std::string(block.text);
  std::string text;
  const std::vector<std::string_view> lines = block.Lines();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (std::binary_search(left_out.begin(), left_out.end(), block.line + 1 + k)) continue;
    text += lines[k];
    text += "\r\n";
  }
  return text;
}

namespace {

ToolError TooLarge(const std::string& name) {
  return ToolError(name + ": the document is larger than 256 MiB.");
}

}  // namespace

StateDocument ReadStateDocument(const std::string& name, std::string text) {
  if (text.size() > kStateDocumentLimit) throw TooLarge(name);
  return ParseStateDocument(name, std::move(text));
}

StateDocument LoadStateDocument(const std::string& path) {
  std::optional<std::string> text = platform::LoadJoinedText(path, kStateDocumentLimit);
  // None: the file is larger than the limit, which the read did not take in.
  if (!text) throw TooLarge(path);
  return ReadStateDocument(path, std::move(*text));
}

std::string BlockHeaderLine(std::string_view command, const std::vector<std::string>& arguments) {
  std::string text = "[" + std::string(command);
  for (const std::string& argument : arguments) text += " " + argument;
  return text + "]";
}

std::string SectionLine(std::string_view section) { return "[" + std::string(section) + "]"; }

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=";
  const std::size_t at = text.size();
  text += value;
  EscapeEdgeBlanksFrom(text, at);
  return text;
}

void AppendEntryLine(std::string& text, std::string_view key_and_equals, std::string_view value) {
  text += key_and_equals;
  const std::size_t at = text.size();
  text += value;
  EndEntryLine(text, at);
}

void EndEntryLine(std::string& text, std::size_t value_at) {
  EscapeEdgeBlanksFrom(text, value_at);
  text += "\r\n";
}

std::string CommentLine(std::string_view text) { return "# " + std::string(text); }

}  // namespace corvane
