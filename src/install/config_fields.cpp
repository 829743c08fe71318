/*
 * Finds fields in a raw configuration record and translates their bytes to and from text. The Find
 * functions turn a field name into an offset, ignoring ASCII case, and give nothing unless the
 * profile is the writable one. ReadProfileString then reads a length-prefixed field from the
 * record, while the codepage functions convert between a stored value and its name.
 */
#include "install/config_fields.h"

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

struct NamedOffset {
  const char* name;
  std::int32_t offset;
};

constexpr NamedOffset kCodePageFields[] = {
    {"LocalCodePage", 1247}, {"StartCodePage", 1450}, {"AskCodePage", 2007}};

// The four 35-byte log blocks: level, roll type, file count (+2), size, cached
// flag, date format (+9, capacity 25).
constexpr NamedOffset kLogBlocks[] = {{"VIS", 4573}, {"Node", 4608}, {"Poll", 4643}, {"QWK", 4678}};

// Profiles are matched by name, not by index; the std::string makes == compare characters instead
// of pointers.
bool IsWritableProfile(ProfileIndex index) {
  return std::string(Profile(index).Name) == kWritableProfileName;
}

// The full name is the block's name plus the suffix: "nodelogfiles" matches "Node" + "LogFiles"
// and gives 4608, the start of the block. Callers add the position within it.
std::optional<std::int32_t> FindLogBlock(ProfileIndex index, const std::string& name,
                                         const char* suffix) {
  if (!IsWritableProfile(index)) return std::nullopt;
  for (const NamedOffset& block : kLogBlocks) {
    if (EqualsIgnoreAsciiCase(name, std::string(block.name) + suffix)) return block.offset;
  }
  return std::nullopt;
}

bool IsAskCodePage(const std::string& field_name) {
  return EqualsIgnoreAsciiCase(field_name, "AskCodePage");
}

}  // namespace

std::string ReadProfileString(const Bytes& config, const ProfileField& field) {
  // A field takes one length byte and Size bytes of text, so its last byte is at Offset + Size. In
  // an 82-byte record at offset 0, size 81 passes and 82 is refused. The 64-bit sum cannot
  // overflow.
  if (field.Offset < 0 || static_cast<std::int64_t>(field.Offset) + field.Size >=
                              static_cast<std::int64_t>(config.size())) {
    throw ToolError("Field lies outside the qualified record.");
  }
  const std::size_t at = static_cast<std::size_t>(field.Offset);
  const std::uint8_t length = config[at];
  if (length > field.Size) throw ToolError("Invalid Pascal short-string length.");
  return DisplayText(
      std::string_view(reinterpret_cast<const char*>(config.data()) + at + 1, length));
}

std::optional<std::int32_t> FindCodePageField(ProfileIndex index, const std::string& name) {
  if (!IsWritableProfile(index)) return std::nullopt;
  for (const NamedOffset& field : kCodePageFields) {
    if (EqualsIgnoreAsciiCase(name, field.name)) return field.offset;
  }
  return std::nullopt;
}

std::optional<ProfileField> FindLogDateFormatField(ProfileIndex index, const std::string& name) {
  auto block = FindLogBlock(index, name, "LogDateFormat");
  if (!block) return std::nullopt;
  // For "QWKLogDateFormat" this is 4678 + 9 = 4687.
  return ProfileField{name, *block + 9, 25};
}

std::optional<ProfileField> FindLogFilesField(ProfileIndex index, const std::string& name) {
  auto block = FindLogBlock(index, name, "LogFiles");
  if (!block) return std::nullopt;
  return ProfileField{name, *block + 2, 2};
}

// The same value can mean different things: 1 is "Ask" for AskCodePage but "UTF8" for the other
// fields.
std::string CodePageName(const std::string& field_name, std::uint8_t value) {
  static constexpr const char* kAsk[] = {"Detect", "Ask", "CP437", "UTF8"};
  static constexpr const char* kOther[] = {"CP437", "UTF8"};
  if (IsAskCodePage(field_name)) {
    if (value < 4) return kAsk[value];
  } else if (value < 2) {
    return kOther[value];
  }
  throw ToolError("Unknown native codepage value.");
}

std::uint8_t ParseCodePageName(const std::string& field_name, const std::string& text) {
  // The count must match the table CodePageName uses for this field: a larger one would make the
  // loop end in that function's error for unknown text.
  const std::uint8_t count = IsAskCodePage(field_name) ? 4 : 2;
  for (std::uint8_t value = 0; value < count; ++value) {
    if (EqualsIgnoreAsciiCase(text, CodePageName(field_name, value))) return value;
  }
  throw ToolError("Use a symbolic codepage name, not an unqualified numeric enum.");
}

}  // namespace corvane
