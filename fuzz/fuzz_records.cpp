// The records.112 reader from decoded text to catalog: on any file content
// the load either refuses with one of its own messages (a parser message
// naming a line of the text) or yields types whose leaves tile them exactly:
// each leaf starts where the one before it ended, the last ends at the
// type's size, and every leaf has the size and fields its kind allows.
//
// The steps are those of LoadRecordsFile after its file read
// (records_text.h).

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_walk.h"
#include "layout/record_catalog.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"
#include "records_text.h"

using namespace corvane;
using corvane::fuzz::Fail;

namespace {

std::string Where(const TRecordType& type, std::size_t leaf) {
  return "type \"" + type.Name + "\" leaf " + std::to_string(leaf) + " \"" +
         corvane::fuzz::Shown(type.Leaves[leaf].Path) + "\"";
}

void CheckLeafFields(const TRecordType& type, std::size_t index) {
  const TLeaf& leaf = type.Leaves[index];
  const std::string where = Where(type, index);
  const bool sized_integer = leaf.Size == 1 || leaf.Size == 2 || leaf.Size == 4 || leaf.Size == 8;
  switch (leaf.Kind) {
    case lkUnsigned:
    case lkSigned:
      if (!sized_integer) Fail(where + ": integer of " + std::to_string(leaf.Size) + " bytes");
      break;
    case lkBoolean:
    case lkChar:
      if (leaf.Size != 1)
        Fail(where + ": one-byte kind of " + std::to_string(leaf.Size) + " bytes");
      break;
    case lkString:
      if (leaf.Capacity < 1 || leaf.Capacity > 255 || leaf.Size != leaf.Capacity + 1) {
        Fail(where + ": string of capacity " + std::to_string(leaf.Capacity) + " in " +
             std::to_string(leaf.Size) + " bytes");
      }
      break;
    case lkSet:
      if (leaf.SetLow < 0 || leaf.SetLow > leaf.SetHigh || leaf.SetHigh > 255 ||
          leaf.Size != (leaf.SetHigh <= 31 ? 4 : 32)) {
        Fail(where + ": set " + std::to_string(leaf.SetLow) + ".." + std::to_string(leaf.SetHigh) +
             " in " + std::to_string(leaf.Size) + " bytes");
      }
      break;
    case lkPointer:
      if (leaf.Size != 8) Fail(where + ": pointer of " + std::to_string(leaf.Size) + " bytes");
      break;
    default:
      Fail(where + ": kind code " + std::to_string(leaf.Kind));
  }
  if (leaf.Kind != lkString && leaf.Capacity != 0) Fail(where + ": capacity on a non-string");
  if (leaf.Kind != lkSet && (leaf.SetLow != 0 || leaf.SetHigh != 0)) {
    Fail(where + ": set bounds on a non-set");
  }
}

void CheckType(const TRecordCatalog& catalog, const TRecordType& type) {
  if (catalog.FindType(type.Name) != &type || catalog.FindType(AsciiLower(type.Name)) != &type) {
    Fail("type \"" + type.Name + "\" is not found under its own name");
  }
  if (type.Size < 0) Fail("type \"" + type.Name + "\" has size " + std::to_string(type.Size));
  std::int64_t end = 0;
  bool pointer = false;
  for (std::size_t i = 0; i < type.Leaves.size(); ++i) {
    const TLeaf& leaf = type.Leaves[i];
    if (leaf.Offset != end || leaf.Size < 1) {
      Fail(Where(type, i) + ": offset " + std::to_string(leaf.Offset) + " size " +
           std::to_string(leaf.Size) + " where the leaves before end at " + std::to_string(end));
    }
    end += leaf.Size;
    if (end > type.Size) {
      Fail(Where(type, i) + " ends at " + std::to_string(end) + ", outside the type's " +
           std::to_string(type.Size) + " bytes");
    }
    if (leaf.Path.empty() && type.Leaves.size() != 1) {
      Fail(Where(type, i) + ": empty path in a type of several leaves");
    }
    CheckLeafFields(type, i);
    pointer = pointer || leaf.Kind == lkPointer;
  }
  if (end != type.Size) {
    Fail("type \"" + type.Name + "\" of " + std::to_string(type.Size) +
         " bytes has leaves covering " + std::to_string(end));
  }
  if (type.Storable == pointer) {
    Fail("type \"" + type.Name + "\" is " + (type.Storable ? "" : "not ") + "storable with" +
         (pointer ? "" : "out") + " a pointer leaf");
  }
}

// Every listed constant is found under its name, with the listed value.
void CheckConstants(const TRecordCatalog& catalog) {
  for (const std::string& line : catalog.Constants()) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) Fail("constant line \"" + line + "\"");
    const auto value = catalog.GetConst(AsciiLower(line.substr(0, equals)));
    if (!value || std::to_string(*value) != line.substr(equals + 1)) {
      Fail("constant line \"" + line + "\" is not what GetConst finds");
    }
  }
}

// The walk over the types as declared (a second load of the same text, whose
// leaves are never made) hands over the made leaves' paths in order, each
// judged a credential exactly when its full path is.
void CheckWalk(const platform::TextLines& file, const TRecordCatalog& made) {
  TRecordCatalog declared(8);
  corvane::fuzz::LoadRecordsText(file, declared);
  for (const TRecordType* type : made.Types()) {
    const std::shared_ptr<const TRecordType> walked = declared.ShareType(type->Name);
    if (!walked) Fail("type \"" + type->Name + "\" is missing from a second load");
    std::size_t i = 0;
    WalkLeaves(*walked, [&](const TLeaf& leaf, bool credential) {
      if (i >= type->Leaves.size() || leaf.Path != type->Leaves[i].Path) {
        Fail("type \"" + type->Name + "\" leaf " + std::to_string(i) + ": the walk gives \"" +
             corvane::fuzz::Shown(leaf.Path) + "\"");
      }
      if (credential != IsCredentialField(leaf.Path)) {
        Fail(Where(*type, i) + ": the walk judges its credential wrongly");
      }
      ++i;
    });
    if (i != type->Leaves.size()) Fail("type \"" + type->Name + "\": the walk ends early");
  }
}

bool IsLoaderMessage(const std::string& message, std::size_t line_count) {
  static const char* const kMessages[] = {
      "records.112 is unexpectedly large.",
      "Unterminated comment in records.112.",
      "Unterminated brace comment in records.112.",
      "Unbalanced $ELSE in records.112.",
      "Unbalanced $ENDIF in records.112.",
      "Only {$PACKRECORDS 1} layouts are supported.",
      "Unterminated $IFDEF in records.112.",
      "not an integer constant",
      "Division by zero",
  };
  for (const char* known : kMessages) {
    if (message == known) return true;
  }
  // records.112 line N: phrase, N a line of the text (the end token stands
  // on the line after the last line end).
  const std::string prefix = "records.112 line ";
  if (!message.starts_with(prefix)) return false;
  const std::size_t colon = message.find(": ", prefix.size());
  if (colon == std::string::npos || colon == prefix.size() || colon + 2 == message.size()) {
    return false;
  }
  const std::string number = message.substr(prefix.size(), colon - prefix.size());
  if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos ||
      number.front() == '0') {
    return false;
  }
  const std::uint64_t line = std::stoull(number);
  return line >= 1 && line <= line_count + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::TextLines file =
      platform::DecodeTextLines(std::vector<std::uint8_t>(data, data + size));
  TRecordCatalog catalog(8);
  try {
    std::size_t text_length = 0;
    std::size_t preprocessed_length = 0;
    corvane::fuzz::LoadRecordsText(file, catalog, &text_length, &preprocessed_length);
    if (preprocessed_length > text_length) Fail("preprocessing made the text longer");
  } catch (const ToolError& error) {
    if (!IsLoaderMessage(error.what(), file.lines.size())) {
      Fail("unexpected refusal \"" + corvane::fuzz::Shown(error.what()) + "\"");
    }
    return 0;
  }
  for (const TRecordType* type : catalog.Types()) CheckType(catalog, *type);
  CheckConstants(catalog);
  CheckWalk(file, catalog);
  return 0;
}
