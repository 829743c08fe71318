#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "install/profiles.h"

namespace corvane {

// Display text of a length-prefixed field: printable ASCII as is, any other
// byte as \xHH.
std::string ReadProfileString(const Bytes& config, const ProfileField& field);

// The A49-only extra fields; nothing is found on other releases.
std::optional<std::int32_t> FindCodePageField(ProfileIndex index, const std::string& name);
std::optional<ProfileField> FindLogDateFormatField(ProfileIndex index, const std::string& name);
std::optional<ProfileField> FindLogFilesField(ProfileIndex index, const std::string& name);

std::string CodePageName(const std::string& field_name, std::uint8_t value);
std::uint8_t ParseCodePageName(const std::string& field_name, const std::string& text);

}  // namespace corvane
