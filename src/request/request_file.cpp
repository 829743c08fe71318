/*
 * Reads request text into ordered entry lists and raises ToolError at the first rule broken.
 * ParseFieldsRequest loads a file, drops blank and comment lines through ContentLines and splits
 * the rest itself. ParseSectionRequest turns the loaded lines into RequestLine values and passes
 * them to ParseSectionRequestLines, which also takes lines a caller has split already. Both ways
 * check the size before appending an entry.
 */
#include "request/request_file.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The trimmed lines that carry content: blank lines and whole-line comments
// are dropped. The text is counted as its lines each followed by CR LF.
std::vector<std::string_view> ContentLines(const std::vector<std::string_view>& lines) {
  // The sum runs over the raw lines, so blanks and comments count towards the limit too: lines of
  // 5, 0 and 3 bytes make 7 + 2 + 5 = 14.
  std::uint64_t joined = 0;
  for (const std::string_view raw : lines) joined += raw.size() + 2;
  if (joined > kRequestTextLimit) throw ToolError("Request is too large.");
  std::vector<std::string_view> content;
  for (const std::string_view raw : lines) {
    const std::string_view line = TrimBlanksAndControls(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    content.push_back(line);
  }
  return content;
}

// The lines of a request file, which must stay alive while their views are
// used.
struct RequestText {
  platform::TextLines text;
  std::vector<std::string_view> lines;
};

RequestText LoadRequest(const std::string& path) {
  RequestText request{platform::LoadTextLines(path, kRequestTextLimit), {}};
  if (request.text.joined_length > kRequestTextLimit) throw ToolError("Request is too large.");
  request.lines.assign(request.text.lines.begin(), request.text.lines.end());
  return request;
}

}  // namespace

EntryList ParseFieldsRequest(const std::string& path) {
  EntryList fields;
  bool in_fields = false;
  // Held in a local because the lines in the loop are views of its text; a temporary could be gone
  // before the first one is read.
  const RequestText request = LoadRequest(path);
  for (const std::string_view line : ContentLines(request.lines)) {
    // The whole trimmed line is compared, so "[ Fields ]" is no header: it goes on to the split,
    // has no "=" and is refused.
    if (EqualsIgnoreAsciiCase(line, "[Fields]")) {
      if (in_fields) throw ToolError("Duplicate request section.");
      in_fields = true;
      continue;
    }
    std::string_view key;
    std::string_view value;
    if (!in_fields || !SplitEntryLine(line, key, value)) {
      throw ToolError("Expected one Fields section with key=value entries.");
    }
    if (!fields.AppendIfNew(key, value)) throw ToolError("Duplicate request field.");
  }
  if (!in_fields || fields.Empty()) throw ToolError("Request has no fields.");
  return fields;
}

void ParseSectionRequest(const std::string& path, EntryList& match, EntryList& fields,
                         EntryList& options) {
  const RequestText request = LoadRequest(path);
  std::vector<RequestLine> lines;
  lines.reserve(request.lines.size());
  // Skipped lines are passed on as well, since the size check adds up their raw sizes.
  for (const std::string_view line : request.lines) lines.push_back(ReadRequestLine(line));
  // The entries are copied by default, which lets the caller's lists outlive the request text read
  // here.
  ParseSectionRequestLines(lines, match, fields, options);
}

void ParseSectionRequestLines(const std::vector<RequestLine>& lines, EntryList& match,
                              EntryList& fields, EntryList& options, EntryText text) {
  std::uint64_t joined = 0;
  for (const RequestLine& line : lines) joined += line.raw_size + 2;
  if (joined > kRequestTextLimit) throw ToolError("Request is too large.");
  EntryList* current = nullptr;
  // A section met twice is refused; an unknown one is refused when first met.
  bool seen[3] = {false, false, false};
  // The same index serves lists, kSections and seen: "[FIELDS]" gives 1 and so selects the
  // caller's fields list.
  EntryList* const lists[3] = {&match, &fields, &options};
  static constexpr std::string_view kSections[3] = {"match", "fields", "options"};
  for (const RequestLine& line : lines) {
    if (line.kind == RequestLine::Kind::kSkipped) continue;
    if (line.kind == RequestLine::Kind::kSection) {
      std::size_t which = 0;
      while (which < 3 && !EqualsIgnoreAsciiCase(line.name, kSections[which])) ++which;
      if (which == 3) throw ToolError("Use the sections Match, Fields and Options.");
      if (seen[which]) throw ToolError("Duplicate request section.");
      seen[which] = true;
      current = lists[which];
      continue;
    }
    // An entry before the first header finds no current list; an empty name marks a line with no
    // "=" or with "=" in front.
    if (current == nullptr || line.name.empty()) {
      throw ToolError("Expected key=value entries inside a section.");
    }
    const bool appended = text == EntryText::kViewed
                              ? current->AppendViewIfNew(line.name, line.value)
                              : current->AppendIfNew(line.name, line.value);
    // Keys are compared within one list, so Match and Fields may both hold Name, while Name and
    // NAME in one section clash.
    if (!appended) {
      throw ToolError("Duplicate request key " + DisplayText(line.name) + ".");
    }
  }
  if (fields.Empty()) throw ToolError("Request has no Fields section entries.");
}

}  // namespace corvane
