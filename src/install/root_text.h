#pragma once

#include <string>

namespace corvane {

// A final path name in its ordinary form: "\\?\UNC\server\share\..." becomes
// "\\server\share\..." and "\\?\C:\..." becomes "C:\..."; any other text is
// returned as it is. Only the exact, case-sensitive prefixes are removed.
std::string StripLongPathPrefix(const std::string& final_path);

}  // namespace corvane
