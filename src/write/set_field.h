#pragma once

#include <string>

#include "install/profiles.h"
#include "platform/bytes.h"

namespace corvane {

// The configuration record with one public text field set to `value`: the
// field of `profile` named `field_name` (any ASCII case) gets the value's
// length byte, its characters and zero filler. Only printable ASCII that fits
// the field's capacity is accepted; no code page is guessed.
Bytes SetConfigFieldBytes(const Bytes& config, const DataProfile& profile,
                          const std::string& field_name, const std::string& value);

}  // namespace corvane
