/*
 * Builds a configuration image with one text field replaced, leaving the caller's image as it was.
 * The field is looked up in the profile's list, then the value's length, its characters and the
 * field's place are checked in that order, the first failure throwing ToolError. Only then is a
 * copy made and written.
 */
#include "write/set_field.h"

#include <cstdint>

#include "native/native_codecs.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

const ProfileField& FindPublicField(const DataProfile& profile, const std::string& name) {
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    if (EqualsIgnoreAsciiCase(profile.Fields[i].Name, name)) return profile.Fields[i];
  }
  throw ToolError("Field is not in the public configuration allowlist.");
}

bool IsPrintableAscii(const std::string& value) {
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126) return false;
  }
  return true;
}

}  // namespace

Bytes SetConfigFieldBytes(const Bytes& config, const DataProfile& profile,
                          const std::string& field_name, const std::string& value) {
  const ProfileField& field = FindPublicField(profile, field_name);
  if (value.size() > static_cast<std::size_t>(field.Size)) {
    throw ToolError("Value exceeds the native Pascal string capacity.");
  }
  if (!IsPrintableAscii(value)) {
    throw ToolError(
        "Current string writes accept printable ASCII only; no code-page conversion is guessed.");
  }
  // A field takes Size + 1 bytes with its length byte at Offset, so Offset + Size is its last
  // index: in a 32-byte record 26 + 5 fits and 27 + 5 does not. The 64-bit sum cannot overflow.
  if (field.Offset < 0 || static_cast<std::int64_t>(field.Offset) + field.Size >=
                              static_cast<std::int64_t>(config.size())) {
    throw ToolError("Field lies outside the qualified record.");
  }
  // Every check of the codec has passed above, in this command's own order
  // and wording, so the write itself cannot fail.
  Bytes updated = config;
  WriteNativeString(updated, field.Offset, field.Size, value);
  return updated;
}

}  // namespace corvane
