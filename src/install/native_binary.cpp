#include "install/native_binary.h"

#include "hash/hash_file.h"
#include "install/profiles.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The reference builds in qualification/A49; a test holds these to the files.
constexpr const char* kQualifiedBuilds[] = {
    "00000000000000000000000000000000000000000000000000000000000000b1",
    "00000000000000000000000000000000000000000000000000000000000000b2",
};

}  // namespace

void QualifyNativeBinary(const std::string& root, const std::string& profile_name) {
  // Hashed before the release is looked at: an absent executable reports the
  // open failure even for a release that could never qualify.
  const std::string digest = HashFile(platform::JoinPath(root, "velkor.exe"));
  const char* const refusal = "Native binary is not qualified for writing this record profile.";
  if (profile_name != kWritableProfileName) throw ToolError(refusal);
  for (const char* qualified : kQualifiedBuilds) {
    if (digest == qualified) return;
  }
  throw ToolError(refusal);
}

}  // namespace corvane
