#pragma once

#include <string>

namespace corvane {

// Admits writing only for release A49 with one of the two qualified builds of
// velkor.exe in ROOT; the executable is hashed first.
void QualifyNativeBinary(const std::string& root, const std::string& profile_name);

// The digest texts of the qualified builds, build 0 and build 1.
constexpr int kQualifiedBuildCount = 2;
const char* QualifiedBuildDigest(int build);

}  // namespace corvane
