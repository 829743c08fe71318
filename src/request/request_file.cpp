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
// are dropped.
std::vector<std::string> ContentLines(const std::string& path) {
  platform::TextLines text = platform::LoadTextLines(path, kRequestTextLimit);
  if (text.joined_length > kRequestTextLimit) throw ToolError("Request is too large.");
  std::vector<std::string> lines;
  for (const std::string& raw : text.lines) {
    const std::string_view line = TrimBlanksAndControls(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    lines.emplace_back(line);
  }
  return lines;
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

EntryList ParseFieldsRequest(const std::string& path) {
  EntryList fields;
  bool in_fields = false;
  for (const std::string& line : ContentLines(path)) {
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
  EntryList* current = nullptr;
  std::set<std::string> seen;
  for (const std::string& line : ContentLines(path)) {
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
