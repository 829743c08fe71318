#include "install/native_binary.h"

#include "hash/hash_file.h"
#include "install/profiles.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The reference builds in qualification/A49; a test holds these to the files.
constexpr const char* kQualifiedBuilds[kQualifiedBuildCount] = {
    "80a4e2169669abc33024afc8027b2724958eea04b50fc62de5fca325146ae487",
    "48fbcef3a280f62b2e53c1aa9fcebf7b7ccc161960e61d5f79ec47aee84eb36f",
};

}  // namespace

const char* QualifiedBuildDigest(int build) { return kQualifiedBuilds[build]; }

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
