// ParseSectionRequest on any file content either refuses with one of its own
// messages or fills Fields with at least one entry; whichever it does, each
// of the three lists holds unique, trimmed key=value entries, and a text
// above the size bound is always refused as too large.

#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "request_checks.h"
#include "temp_input_file.h"

using namespace corvane;
using corvane::fuzz::Fail;

namespace {

bool IsSectionMessage(const std::string& message) {
  static const char* const kMessages[] = {
      "Request is too large.",
      "Duplicate request section.",
      "Use the sections Match, Fields and Options.",
      "Expected key=value entries inside a section.",
      "Request has no Fields section entries.",
  };
  for (const char* known : kMessages) {
    if (message == known) return true;
  }
  // The key is never empty; a key holding a NUL cuts the message short there.
  const std::string prefix = "Duplicate request key ";
  return message.size() > prefix.size() && message.starts_with(prefix);
}

// Whether `lists` hold the key that the message quotes, in any letter case,
// as the message shows it (up to a NUL, where what() ends).
bool HoldsQuotedKey(const std::string& quoted, std::initializer_list<const EntryList*> lists) {
  for (const EntryList* list : lists) {
    for (const EntryList::Entry entry : *list) {
      std::string shown = std::string(entry.key) + ".";
      shown = shown.substr(0, shown.find('\0'));
      if (EqualsIgnoreAsciiCase(shown, quoted)) return true;
    }
  }
  return false;
}

// A line that starts with "[" and ends with "]" is a header, never an entry.
void CheckNoHeaderEntries(const EntryList& list) {
  for (std::size_t i = 0; i < list.Size(); ++i) {
    const std::string& text = list.Text(i);
    if (text.starts_with('[') && text.ends_with(']')) {
      Fail("the header line \"" + corvane::fuzz::Shown(text) + "\" was stored as an entry");
    }
  }
}

// An accepted request is its content lines in file order: each header line
// makes its list current, each other line is the next entry of that list.
void CheckEntriesAreTheLines(const std::vector<std::string>& lines, const EntryList& match,
                             const EntryList& fields, const EntryList& options) {
  const EntryList* current = nullptr;
  std::size_t taken[3] = {0, 0, 0};
  const EntryList* lists[3] = {&match, &fields, &options};
  std::size_t which = 0;
  for (const std::string& line : lines) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = AsciiLower(std::string_view(line).substr(1, line.size() - 2));
      which = name == "match" ? 0 : name == "fields" ? 1 : name == "options" ? 2 : 3;
      if (which == 3) Fail("an accepted request holds the header \"" + line + "\"");
      current = lists[which];
      continue;
    }
    if (current == nullptr) Fail("an accepted request has an entry before its first header");
    const std::size_t at = taken[which]++;
    if (at >= current->Size() || current->Text(at) != corvane::fuzz::StoredEntry(line)) {
      Fail("the line \"" + corvane::fuzz::Shown(line) + "\" is not the next entry of its section");
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (taken[i] != lists[i]->Size()) Fail("a list holds entries that no line stands for");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static corvane::fuzz::TempInputFile file;
  file.Write(data, size);
  const bool too_large =
      platform::DecodeTextLines(std::vector<std::uint8_t>(data, data + size)).joined_length >
      kRequestTextLimit;
  EntryList match;
  EntryList fields;
  EntryList options;
  try {
    ParseSectionRequest(file.Path(), match, fields, options);
    if (too_large) Fail("a request above the size bound was accepted");
    if (fields.Empty()) Fail("an accepted request has no Fields entries");
    CheckEntriesAreTheLines(corvane::fuzz::ContentLines(data, size), match, fields, options);
  } catch (const ToolError& error) {
    const std::string message = error.what();
    if (!IsSectionMessage(message)) Fail("unexpected refusal \"" + message + "\"");
    if (too_large && message != "Request is too large.") {
      Fail("a request above the size bound was refused with \"" + message + "\"");
    }
    // A repeated key is one that a list already holds.
    const std::string prefix = "Duplicate request key ";
    if (message.starts_with(prefix) &&
        !HoldsQuotedKey(message.substr(prefix.size()), {&match, &fields, &options})) {
      Fail("\"" + corvane::fuzz::Shown(message) + "\" names a key no list holds");
    }
  }
  CheckNoHeaderEntries(match);
  CheckNoHeaderEntries(fields);
  CheckNoHeaderEntries(options);
  corvane::fuzz::CheckEntryList(match, "Match");
  corvane::fuzz::CheckEntryList(fields, "Fields");
  corvane::fuzz::CheckEntryList(options, "Options");
  return 0;
}
