#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The state document
// ==================
//
// A document is a text file of blocks. Each block names one write command of
// corvane with its arguments, in a header line, and carries that command's
// request in the lines that follow it, up to the next header:
//
//   # any comment line (";" or "#" first) and blank lines are allowed
//   [set-record mbases.dat]
//   [Match]
//   Name=General
//   [Fields]
//   QwkName=GENERAL
//
//   [set-server TELNET]
//   [Fields]
//   Port=2323
//
// A header is a line (blanks and control characters trimmed from both ends)
// that starts with "[" and ends with "]", whose name between the brackets is
// not one of the request section names Match, Fields and Options (any case).
// The name is the command word (any case) and its arguments, separated by
// blanks or tabs:
//
//   [set-record FILE.dat]       the section-form request of set-record
//   [set-config]                the Fields-form request of set-config
//   [set-server PROTOCOL]       the Fields-form request of set-server
//   [set-archive EXT OSTYPE]    the Fields-form request of set-archive
//   [ban-event]                 the Fields-form request of ban-event
//
// Every other line of a block belongs to its request, byte for byte, and is
// read by the command's own request parser with the command's own rules and
// limits: a request file of any of these commands pasted below its header is
// a block, unchanged. Before the first header only comments and blank lines
// may stand. Lines end with CR LF, LF or a lone CR; a UTF-8 or UTF-16
// byte-order mark is read as in request files.
//
// The document, counted as its lines each followed by CR LF, holds at most
// kStateDocumentLimit characters: 256 MiB, enough for the export of any one
// catalogued file of the reference layouts at its 16 MiB bound (the densest,
// history.dat and echogroup.dat, print about ten characters per stored byte).
//
// Malformed input raises ToolError with the document's name (as given on the
// command line), " line N: " and the fault.

constexpr std::uint64_t kStateDocumentLimit = 256ull * 1024 * 1024;

// The write commands a block may name, with the arguments of their headers,
// are the block kinds of corvane's command table (commands/command_table.h,
// BlockKinds); a block of set-record carries the section form of its
// request, every other block one Fields section.

struct StateBlock {
  std::size_t line = 0;                // the header's line number, from 1
  std::string command;                 // the command word in lower case
  std::vector<std::string> arguments;  // as written
  // The request's lines as written, each followed by CR LF: a view of the
  // document's text, which the StateDocument holds.
  std::string_view text;

  // The request's lines; Lines()[k] is document line line + 1 + k.
  std::vector<std::string_view> Lines() const;
};

// Calls visit(line) for each line of `text` in order, a view without its
// line end. A line ends at CR LF (a CR or an LF alone stays in its line) or
// at the end of the text; a text that ends with CR LF has no empty line
// after it. How a document and the request of a block are split: the text
// is read eight bytes at a time for its LFs, not searched line by line.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  // The top bit of every byte of `word` that is an LF, exactly: no carry
  // crosses from one byte to the next.
  const auto line_feeds = [](std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  };
  std::size_t start = 0;
  const auto line_feed = [&](std::size_t at) {
    if (at > start && text[at - 1] == '\r') {
      visit(text.substr(start, at - 1 - start));
      start = at + 1;
    }
  };
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    for (std::uint64_t found = line_feeds(word); found != 0; found &= found - 1) {
      line_feed(at + static_cast<std::size_t>(std::countr_zero(found)) / 8);
    }
  }
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') line_feed(at);
  }
  if (start < text.size()) visit(text.substr(start));
}

// The request text of a block: its lines, each followed by CR LF, leaving
// out the document lines listed in `left_out` (sorted).
std::string BlockRequest(const StateBlock& block, const std::vector<std::size_t>& left_out = {});

// The document's text is held once, every line followed by CR LF, and the
// blocks view their part of it: a document of a million lines is one string,
// not a million. The text stays where it is when the document is moved.
struct StateDocument {
  std::shared_ptr<const std::string> text;
  std::vector<StateBlock> blocks;
};

// Loads and splits the document at `path` (fails as a text file open does,
// PATH + " line N: ..." for a malformed line, PATH + ": the document is
// larger than 256 MiB." above the limit).
StateDocument LoadStateDocument(const std::string& path);

// The same on text already read: `text` holds every line followed by CR LF
// (as platform::LoadJoinedText gives it); `name` is the document's name for
// the messages.
StateDocument ParseStateDocument(const std::string& name, std::string text);

// ParseStateDocument on a document's text read from elsewhere than a file
// (standard input, an engine's instance), already joined as LoadJoinedText
// joins a file's: refused above the limit, as LoadStateDocument refuses,
// with NAME + ": the document is larger than 256 MiB.".
StateDocument ReadStateDocument(const std::string& name, std::string text);

// The same on lines, one string per line.
StateDocument ParseStateDocument(const std::string& name, const std::vector<std::string>& lines);

// The lines an export writes: a block header, a section header, an entry and
// a comment, each without its line end. A value whose first or last
// character is a blank is written with that blank as \x20, since a request
// trims blanks from both ends of a value.
std::string BlockHeaderLine(std::string_view command, const std::vector<std::string>& arguments);
std::string SectionLine(std::string_view section);
std::string EntryLine(std::string_view key, std::string_view value);
std::string CommentLine(std::string_view text);

// EntryLine for a writer of many lines: appends KEY= (given with its "=")
// and the value, escaped as EntryLine escapes it, and CR LF to `text`.
void AppendEntryLine(std::string& text, std::string_view key_and_equals, std::string_view value);

// Ends the entry line whose value text a writer appended to `text` itself,
// from `value_at` on, after KEY=: its edge blanks escaped as EntryLine
// escapes them, then CR LF.
void EndEntryLine(std::string& text, std::size_t value_at);

}  // namespace corvane
