#pragma once

#include <string>

namespace corvane {

// The platform's full-path expansion alone: relative paths against the
// current directory, "." and ".." resolved textually. Links are not followed
// and nothing is opened. `inspect` and `get` use only this.
std::string ExpandPath(const std::string& path);

// The canonical physical form of an existing directory: absolute, links and
// junctions followed, long-path prefixes removed, no trailing delimiter (a
// drive root, "C:\" or "/", keeps its own).
// Fails with "Cannot resolve the existing directory.", "Cannot resolve the
// physical directory." or "Root directory does not exist.".
std::string ResolveRoot(const std::string& directory);

}  // namespace corvane
