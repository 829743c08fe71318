// The instance a configuration engine hands corvane-state dsc: every kind of
// bad instance refused with its exact message, the read-only properties of
// an answer accepted back, and the 8-bit text of documents carried through
// JSON's UTF-8 and back byte for byte, line ends made CR LF.
#include "state/dsc_instance.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tool_error.h"
#include "state/state_json.h"

namespace corvane {
namespace {

// Folds two outcomes into one string, so a single comparison checks both that the instance was
// refused and with which message. Any exception other than ToolError escapes and fails the test.
std::string RefusalOf(const std::string& json, InstanceUse use = InstanceUse::kDocument) {
  try {
    ParseDscInstance(json, use);
  } catch (const ToolError& error) {
    return error.Message();
  }
  return "(accepted)";
}

TEST(DscInstance, EachBadInstanceIsRefusedWithItsMessage) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Positions count from 1: the unfinished object is 12 bytes long, so its error is at byte 13,
  // one past the end. A null path is a value of the wrong type, not an absent property, and names
  // are case-sensitive, so Root is unknown. In the last case the parsed name holds the byte 1B
  // and, for U+00FF, the UTF-8 bytes C3 BF; the message shows each of them as \x and two hex
  // digits.
  const Case cases[] = {
      {"", "The instance on standard input is not JSON (at byte 1)."},
      {"{\"root\":\"r\",", "The instance on standard input is not JSON (at byte 13)."},
      {"{\"root\":\"r\",\"skipMissing\":1e999}",
       "The instance on standard input holds a number out of range."},
      {"[\"r\"]", "The instance on standard input is not a JSON object."},
      {"\"r\"", "The instance on standard input is not a JSON object."},
      {"{\"document\":\"x\"}", "The instance has no root, the installation's directory."},
      {"{\"root\":7,\"document\":\"x\"}", "The instance's root is not a string."},
      {"{\"root\":\"r\",\"document\":[]}", "The instance's document is not a string."},
      {"{\"root\":\"r\",\"path\":null}", "The instance's path is not a string."},
      {"{\"root\":\"r\",\"document\":\"x\",\"skipMissing\":\"true\"}",
       "The instance's skipMissing is not true or false."},
      {"{\"root\":\"r\",\"document\":\"x\",\"exact\":1}",
       "The instance's exact is not true or false."},
      {"{\"root\":\"r\",\"document\":\"x\",\"path\":\"p\"}",
       "The instance has both a document and a path; give one of them."},
      {"{\"root\":\"r\"}", "The instance has no document and no path."},
      {"{\"root\":\"r\",\"document\":\"x\",\"Root\":\"s\"}",
       "The instance has the unknown property Root."},
      {"{\"root\":\"r\",\"document\":\"x\",\"a\\u001bb\\u00ff\":1}",
       "The instance has the unknown property a\\x1Bb\\xC3\\xBF."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalOf(c.json), c.message) << c.json;
  }
}

TEST(DscInstance, AnAnswerFedBackIsAcceptedAndExportNeedsOnlyTheRoot) {
  // The three read-only properties come as an array, a null and a boolean, so the parse must not
  // hold them to one JSON type.
  const DscInstance answer = ParseDscInstance(
      R"({"root":"r","document":"x","skipMissing":true,"exact":true,"pendingChanges":[],)"
      R"("transaction":null,"_inDesiredState":false})",
      InstanceUse::kDocument);
  EXPECT_EQ(answer.root, "r");
  EXPECT_TRUE(answer.skip_missing);
  EXPECT_TRUE(answer.exact);
  EXPECT_STREQ(answer.DocumentProperty(), "document");
  EXPECT_EQ(answer.DocumentName(), "document");

  // The same pair of document and path that kDocument refuses passes here, since export reads
  // neither; the root stays required.
  EXPECT_EQ(RefusalOf(R"({"root":"r"})", InstanceUse::kRootOnly), "(accepted)");
  EXPECT_EQ(RefusalOf(R"({"root":"r","document":"x","path":"p"})", InstanceUse::kRootOnly),
            "(accepted)");
  EXPECT_EQ(RefusalOf(R"({"document":"x"})", InstanceUse::kRootOnly),
            "The instance has no root, the installation's directory.");

  const DscInstance by_path =
      ParseDscInstance(R"({"root":"r","path":"/d/state.txt"})", InstanceUse::kDocument);
  // Both names follow from whether path is set, so document must stay unset for an instance that
  // gave a path.
  EXPECT_STREQ(by_path.DocumentProperty(), "path");
  EXPECT_EQ(by_path.DocumentName(), "/d/state.txt");
  EXPECT_FALSE(by_path.document);
}

// A document's text as the plan reads it: 8-bit, every line ending CR LF.
std::string DocumentOf(const std::string& json_string) {
  // The argument is a complete JSON string, quotes and escapes included, pasted in as the
  // property's value. Dereferencing the optional relies on the instance having given document.
  return *ParseDscInstance("{\"root\":\"r\",\"document\":" + json_string + "}",
                           InstanceUse::kDocument)
              .document;
}

TEST(DscInstance, DocumentTextIsDecodedAsAUtf8DocumentFileIs) {
  // The raw literal leaves the escapes for the JSON parser. CR LF counts as one line end, not two,
  // and the unended last line "d" gains its own.
  EXPECT_EQ(DocumentOf(R"("a\nb\r\nc\rd")"), "a\r\nb\r\nc\r\nd\r\n");
  // U+00E9 is the byte E9; U+20AC has no byte and becomes "?".
  EXPECT_EQ(DocumentOf(R"("Caf\u00e9 \u20ac\n")"), "Caf\xE9 ?\r\n");
  EXPECT_EQ(DocumentOf(R"("")"), "");
}

TEST(DscInstance, EveryByteGoesOutAsJsonAndComesBackItself) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    // A lone CR or LF would come back as CR LF and break the comparison, so both are left out here
    // and added below as one pair. That pair also ends the last line, so decoding adds nothing.
    if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
  }
  bytes += "\r\n";
  const std::string line = JsonLine(nlohmann::ordered_json(JsonText(bytes)));
  EXPECT_EQ(DocumentOf(line), bytes);
  // 7F is the last value UTF-8 holds in one byte; from 80 on each byte becomes two.
  EXPECT_EQ(JsonText("\x7F\x80\xFF"), "\x7F\xC2\x80\xC3\xBF");
}

}  // namespace
}  // namespace corvane
