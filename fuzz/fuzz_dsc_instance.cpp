// The instance an engine hands corvane-state dsc, on any bytes: ParseDscInstance
// either refuses with one of its own messages ("The instance ...") or gives
// an instance that has a root and, for an operation that plans, exactly one
// of a document and a path; a document given comes back as text whose every
// line ends with CR LF, the form the document parser takes; JsonText of any
// bytes is each byte's character in UTF-8, which the JSON writer takes and
// reads back. Nothing else is thrown.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/tool_error.h"
#include "state/dsc_instance.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Require;
using corvane::fuzz::Shown;

namespace {

bool IsOwnRefusal(const std::string& message) {
  return message.starts_with("The instance ") || message.starts_with("The instance's ");
}

void CheckJoined(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool cr = text[at] == '\r';
    const bool lf = text[at] == '\n';
    if (cr) Require(at + 1 < text.size() && text[at + 1] == '\n', "a CR without its LF");
    if (lf) Require(at > 0 && text[at - 1] == '\r', "an LF without its CR");
  }
  Require(text.empty() || text.ends_with("\r\n"), "a last line without CR LF");
}

void CheckParse(std::string_view input, InstanceUse use) {
  DscInstance instance;
  try {
    instance = ParseDscInstance(input, use);
  } catch (const ToolError& refusal) {
    if (!IsOwnRefusal(refusal.Message())) Fail("another refusal: " + Shown(refusal.Message()));
    return;
  }
  if (use == InstanceUse::kRootOnly) {
    Require(!instance.document && !instance.path, "export took a document");
    return;
  }
  Require(instance.document.has_value() != instance.path.has_value(),
          "not exactly one of document and path");
  if (instance.document) CheckJoined(*instance.document);
}

void CheckJsonText(std::string_view bytes) {
  // Each byte as the character of its number, in UTF-8.
  std::string expected;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      expected += c;
    } else {
      expected += static_cast<char>(0xC0 | (byte >> 6));
      expected += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  const std::string text = JsonText(bytes);
  Require(text == expected, "JsonText is not each byte's character");
  // Valid UTF-8, which the JSON writer takes as it is.
  const std::string dumped = nlohmann::json(text).dump();
  Require(nlohmann::json::parse(dumped).get<std::string>() == text, "JsonText did not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckParse(input, InstanceUse::kDocument);
  CheckParse(input, InstanceUse::kRootOnly);
  CheckJsonText(input);
  return 0;
}
