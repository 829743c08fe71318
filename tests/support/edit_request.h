#pragma once

// The request file of the command-level tests of the domain edits. The
// checks those tests make of the installation's tree, the applied report and
// the backup set it names are installation_checks.h, included here for them.
// Header-only test support.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/bytes.h"
#include "platform/path_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"

namespace corvane::testing {

// A request file of one [Fields] section, written below ROOT.
inline std::string WriteRequest(const Installation& install, const std::string& name,
                                const std::string& entries) {
  install.WriteFile(name, BytesOf("[Fields]\r\n" + entries));
  return install.PathOf(name);
}

}  // namespace corvane::testing
