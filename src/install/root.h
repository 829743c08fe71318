#pragma once

#include <string>

namespace corvane {

// The platform's full-path expansion alone: relative paths against the
// current directory, "." and ".." resolved textually. Links are not followed
// and nothing is opened. `inspect` and `get` use only this. A path holding a
// control character, as given or expanded, fails with "Path must not contain
// control characters." (RequirePrintablePath).
std::string ExpandPath(const std::string& path);

// The canonical physical form of an existing directory: absolute, links and
// junctions followed, long-path prefixes removed, no trailing delimiter (a
// drive root, "C:\" or "/", keeps its own).
// Fails as ExpandPath does, with "Cannot resolve the existing directory.",
// "Cannot resolve the physical directory." or "Root directory does not
// exist.", and with the control-character message when the resolved form
// holds one (a link leading to such a name).
std::string ResolveRoot(const std::string& directory);

}  // namespace corvane
