#include "request/request_file.h"

#include <set>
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

// A line holding "=" at its second character or later, split there; both
// sides trimmed. The key is never empty, since the line starts with a
// non-blank.
bool SplitEntryLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  key = TrimBlanksAndControls(line.substr(0, equals));
  value = TrimBlanksAndControls(line.substr(equals + 1));
  return true;
}

bool IsSectionHeader(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

}  // namespace

RequestLine ReadRequestLine(std::string_view raw) {
  const std::string_view line = TrimBlanksAndControls(raw);
  if (line.empty() || line.front() == ';' || line.front() == '#') return {};
  if (IsSectionHeader(line)) {
    return {RequestLine::Kind::kSection, AsciiLower(line.substr(1, line.size() - 2))};
  }
  std::string_view key;
  std::string_view value;
  if (!SplitEntryLine(line, key, value)) return {RequestLine::Kind::kEntry, ""};
  return {RequestLine::Kind::kEntry, std::string(key)};
}

EntryList ParseFieldsRequest(const std::string& path) {
  EntryList fields;
  bool in_fields = false;
  const RequestText request = LoadRequest(path);
  for (const std::string_view line : ContentLines(request.lines)) {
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
    if (fields.Contains(key)) throw ToolError("Duplicate request field.");
    fields.Append(key, value);
  }
  if (!in_fields || fields.Empty()) throw ToolError("Request has no fields.");
  return fields;
}

void ParseSectionRequest(const std::string& path, EntryList& match, EntryList& fields,
                         EntryList& options) {
  const RequestText request = LoadRequest(path);
  ParseSectionRequestLines(request.lines, match, fields, options);
}

void ParseSectionRequestLines(const std::vector<std::string_view>& lines, EntryList& match,
                              EntryList& fields, EntryList& options) {
  EntryList* current = nullptr;
  std::set<std::string> seen;
  for (const std::string_view line : ContentLines(lines)) {
    if (IsSectionHeader(line)) {
      // Names are lowered but not trimmed: "[ fields ]" names no section.
      const std::string name = AsciiLower(std::string_view(line).substr(1, line.size() - 2));
      if (!seen.insert(name).second) throw ToolError("Duplicate request section.");
      if (name == "match") {
        current = &match;
      } else if (name == "fields") {
        current = &fields;
      } else if (name == "options") {
        current = &options;
      } else {
        throw ToolError("Use the sections Match, Fields and Options.");
      }
      continue;
    }
    std::string_view key;
    std::string_view value;
    if (current == nullptr || !SplitEntryLine(line, key, value)) {
      throw ToolError("Expected key=value entries inside a section.");
    }
    if (current->Contains(key)) {
      throw ToolError("Duplicate request key " + std::string(key) + ".");
    }
    current->Append(key, value);
  }
  if (fields.Empty()) throw ToolError("Request has no Fields section entries.");
}

}  // namespace corvane
