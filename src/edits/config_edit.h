#pragma once

#include "install/profiles.h"
#include "platform/bytes.h"
#include "request/entry_list.h"

namespace corvane {

// The configuration record with the request's public fields written, in
// file order: the path and name fields of the profile (Python2Library and
// Python3Library alias Python2Lib and Python3Lib) and, on release A49, the
// log and code-page settings. Any other key is refused.
Bytes EditPublicConfig(const Bytes& old, ProfileIndex index, const EntryList& request);

}  // namespace corvane
