#include "edits/config_edit.h"

#include <string>

#include "install/config_fields.h"
#include "native/native_codecs.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The VIS log block: level, roll type, size and cached flag are settable
// there only; file counts and date formats come from the field readers.
constexpr std::int32_t kVisLogLevel = 4573;
constexpr std::int32_t kVisLogRollType = 4574;
// Bytes 4575 and 4576, skipped here, hold the VIS file count.
constexpr std::int32_t kVisLogSize = 4577;
constexpr std::int32_t kVisLogCached = 4581;

// `largest` is inclusive. With `boolean` set the value must be the word true or false, so
// VISLogCached refuses 1.
struct VisNumber {
  const char* key;
  std::int32_t offset;
  std::int32_t width;
  std::uint64_t largest;
  bool boolean;
};

constexpr VisNumber kVisNumbers[] = {
    {"VISLogLevel", kVisLogLevel, 1, 3, false},
    {"VISLogRollType", kVisLogRollType, 1, 2, false},
    {"VISLogSize", kVisLogSize, 4, 4294967295u, false},
    {"VISLogCached", kVisLogCached, 1, 1, true},
};

// Other keys keep their letter case, because the table comparisons below ignore it.
std::string CanonicalKey(std::string_view key) {
  if (EqualsIgnoreAsciiCase(key, "Python2Library")) return "Python2Lib";
  if (EqualsIgnoreAsciiCase(key, "Python3Library")) return "Python3Lib";
  return std::string(key);
}

// Does not stop at the first match: a name listed twice in the profile has both places written.
bool WriteProfileFields(Bytes& bytes, const DataProfile& profile, const std::string& key,
                        std::string_view value) {
  bool handled = false;
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    const ProfileField& field = profile.Fields[i];
    if (!EqualsIgnoreAsciiCase(field.Name, key)) continue;
    WriteNativeString(bytes, field.Offset, field.Size, value);
    handled = true;
  }
  return handled;
}

// The log and code-page settings that only the A49 layout has.
bool WriteA49Field(Bytes& bytes, ProfileIndex index, const std::string& key,
                   const std::string& value) {
  if (const auto date = FindLogDateFormatField(index, key)) {
    WriteNativeString(bytes, date->Offset, date->Size, value);
    return true;
  }
  if (const auto code_page = FindCodePageField(index, key)) {
    auto& stored = bytes.at(static_cast<std::size_t>(*code_page));
    CodePageName(key, stored);  // refuses a stored value outside the enumeration
    stored = ParseCodePageName(key, value);
    return true;
  }
  for (const VisNumber& number : kVisNumbers) {
    if (!EqualsIgnoreAsciiCase(key, number.key)) continue;
    WriteNativeNumber(bytes, number.offset, number.width, number.largest, value, number.boolean);
    // Tested on the stored byte after the write, so 0 and $0 are both caught; the range in the
    // table alone would admit zero.
    if (number.offset == kVisLogLevel && bytes[kVisLogLevel] == 0) {
      throw ToolError("Log level cannot be zero.");
    }
    return true;
  }
  if (const auto files = FindLogFilesField(index, key)) {
    WriteNativeNumber(bytes, files->Offset, files->Size, 65535, value, false);
    return true;
  }
  return false;
}

}  // namespace

Bytes EditPublicConfig(const Bytes& old, ProfileIndex index, const EntryList& request) {
  const DataProfile& profile = Profile(index);
  const bool a49 = std::string(profile.Name) == kWritableProfileName;
  Bytes bytes = old;
  for (const EntryList::Entry entry : request) {
    OnEntry("fields", entry, [&] {
      const std::string key = CanonicalKey(entry.key);
      const std::string value(entry.value);
      if (WriteProfileFields(bytes, profile, key, value)) return;
      if (a49 && WriteA49Field(bytes, index, key, value)) return;
      throw ToolError("Unqualified public configuration field.");
    });
  }
  return bytes;
}

}  // namespace corvane
