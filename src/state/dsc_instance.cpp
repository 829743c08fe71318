/*
 * Turns the JSON instance into a DscInstance, loads the state document it gives, and writes 8-bit
 * text back as UTF-8 for JSON. ParseDscInstance refuses unknown properties before reading the
 * known ones, then checks how document and path combine. LoadInstanceDocument relies on that last
 * check, so it needs an instance that was not parsed with kRootOnly.
 */
#include "state/dsc_instance.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/ascii.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

using Json = nlohmann::json;

// What the resource answers; an answer fed back as input keeps them.
constexpr std::array<std::string_view, 3> kReadOnlyProperties = {"pendingChanges", "transaction",
                                                                 "_inDesiredState"};

bool IsReadOnlyProperty(std::string_view name) {
  for (std::string_view read_only : kReadOnlyProperties) {
    if (name == read_only) return true;
  }
  return false;
}

Json ParseJsonObject(std::string_view text) {
  Json value;
  try {
    value = Json::parse(text);
  } catch (const Json::parse_error& error) {
    throw ToolError("The instance on standard input is not JSON (at byte " +
                    std::to_string(error.byte) + ").");
  } catch (const Json::out_of_range&) {
    // A number beyond a double's range, which the reader will not take.
    throw ToolError("The instance on standard input holds a number out of range.");
  }
  // The parser also takes a bare array, number or string, which has no properties to look up.
  if (!value.is_object()) throw ToolError("The instance on standard input is not a JSON object.");
  return value;
}

// An absent property gives nullopt, but null is refused as not a string, and "" counts as given.
std::optional<std::string> StringProperty(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return std::nullopt;
  if (!found->is_string())
    throw ToolError(std::string("The instance's ") + name + " is not a string.");
  return found->get<std::string>();
}

bool BooleanProperty(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return false;
  if (!found->is_boolean()) {
    throw ToolError(std::string("The instance's ") + name + " is not true or false.");
  }
  return found->get<bool>();
}

// Names are matched with their case, so "Root" is refused; a misspelt "skipMising" raises an error
// instead of quietly leaving the option false.
void RefuseUnknownProperties(const Json& object) {
  for (const auto& [name, value] : object.items()) {
    if (name == "root" || name == "document" || name == "path" || name == "skipMissing" ||
        name == "exact" || name == "planSha256" || IsReadOnlyProperty(name)) {
      continue;
    }
    throw ToolError("The instance has the unknown property " + DisplayText(name) + ".");
  }
}

// JSON's UTF-8 as the program's 8-bit text, as a document file that starts
// with a UTF-8 byte-order mark is read.
std::string DecodedDocument(const std::string& utf8) {
  return platform::JoinText("\xEF\xBB\xBF" + utf8);
}

}  // namespace

DscInstance ParseDscInstance(std::string_view json_text, InstanceUse use) {
  const Json object = ParseJsonObject(json_text);
  RefuseUnknownProperties(object);
  DscInstance instance;
  const std::optional<std::string> root = StringProperty(object, "root");
  if (!root) throw ToolError("The instance has no root, the installation's directory.");
  instance.root = *root;
  const std::optional<std::string> document = StringProperty(object, "document");
  instance.path = StringProperty(object, "path");
  instance.skip_missing = BooleanProperty(object, "skipMissing");
  instance.exact = BooleanProperty(object, "exact");
  instance.expected_plan = StringProperty(object, "planSha256");
  // The document and path may both be given or both be absent here, and neither is kept. Their
  // types have been checked by now, so a number as path is still refused.
  if (use == InstanceUse::kRootOnly) {
    instance.path.reset();
    return instance;
  }
  if (document && instance.path) {
    throw ToolError("The instance has both a document and a path; give one of them.");
  }
  // Past this point exactly one of document and path is set.
  if (!document && !instance.path) throw ToolError("The instance has no document and no path.");
  if (document) instance.document = DecodedDocument(*document);
  return instance;
}

StateDocument LoadInstanceDocument(const DscInstance& instance) {
  if (instance.path) return LoadStateDocument(*instance.path);
  // Without a path the document must be set, as it is dereferenced unchecked.
  return ReadStateDocument(instance.DocumentName(), *instance.document);
}

// Each byte is taken as the code point of the same number, so bytes from 0x80 up become two: 0xE9
// gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string JsonText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, a high byte would be negative and pass the test below as ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

}  // namespace corvane
