// ParseFieldsRequest on any file content either refuses with one of its own
// messages or returns a non-empty list of unique, trimmed key=value entries;
// a text above the size bound is always refused as too large.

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

bool IsFieldsMessage(const std::string& message) {
  static const char* const kMessages[] = {
      "Request is too large.",
      "Duplicate request section.",
      "Expected one Fields section with key=value entries.",
      "Duplicate request field.",
      "Request has no fields.",
  };
  for (const char* known : kMessages) {
    if (message == known) return true;
  }
  return false;
}

// An accepted request is its header line and then one entry per content
// line, in file order.
void CheckEntriesAreTheLines(const EntryList& fields, const std::vector<std::string>& lines) {
  if (lines.empty() || !EqualsIgnoreAsciiCase(lines.front(), "[Fields]")) {
    Fail("an accepted request does not begin with its [Fields] line");
  }
  if (fields.Size() != lines.size() - 1) {
    Fail("an accepted request of " + std::to_string(lines.size() - 1) + " entry lines gave " +
         std::to_string(fields.Size()) + " entries");
  }
  for (std::size_t i = 0; i < fields.Size(); ++i) {
    if (fields.Text(i) != corvane::fuzz::StoredEntry(lines[i + 1])) {
      Fail("entry \"" + corvane::fuzz::Shown(fields.Text(i)) + "\" stands for the line \"" +
           corvane::fuzz::Shown(lines[i + 1]) + "\"");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static corvane::fuzz::TempInputFile file;
  file.Write(data, size);
  const bool too_large =
      platform::DecodeTextLines(std::vector<std::uint8_t>(data, data + size)).joined_length >
      kRequestTextLimit;
  try {
    const EntryList fields = ParseFieldsRequest(file.Path());
    if (too_large) Fail("a request above the size bound was accepted");
    if (fields.Empty()) Fail("an accepted request has no entries");
    corvane::fuzz::CheckEntryList(fields, "Fields");
    CheckEntriesAreTheLines(fields, corvane::fuzz::ContentLines(data, size));
  } catch (const ToolError& error) {
    const std::string message = error.what();
    if (!IsFieldsMessage(message)) Fail("unexpected refusal \"" + message + "\"");
    if (too_large && message != "Request is too large.") {
      Fail("a request above the size bound was refused with \"" + message + "\"");
    }
  }
  return 0;
}
