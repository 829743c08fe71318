/*
 * Opens an installation by filling one OpenedInstallation in steps. OpenInstallation chooses how
 * the argument becomes a root path and hands the rest to OpenResolvedInstallation, where two
 * predicates decide from the access whether to qualify the executable and whether to read
 * velkor.dat. A refusal is thrown, so a caller gets a complete result or none.
 */
#include "install/installation.h"

#include "install/native_binary.h"
#include "install/root.h"

namespace corvane {

namespace {

bool Qualifies(InstallAccess access) {
  return access == InstallAccess::kQualifiedBinary || access == InstallAccess::kQualifiedConfig;
}

// Written as an exclusion: an access added to the enum reads velkor.dat unless it is named here.
bool ReadsConfig(InstallAccess access) { return access != InstallAccess::kQualifiedBinary; }

}  // namespace

OpenedInstallation OpenResolvedInstallation(const std::string& root, InstallAccess access,
                                            const InstallationGates& gates) {
  OpenedInstallation installation;
  installation.root = root;
  installation.index = DetectProfile(root);
  // Points into the static profile table, so it stays valid when the result is copied.
  installation.profile = &Profile(installation.index);
  if (gates.require_profile) gates.require_profile(*installation.profile);
  if (Qualifies(access)) QualifyNativeBinary(root, installation.profile->Name);
  if (ReadsConfig(access)) {
    installation.config = gates.load_config ? gates.load_config(root, installation.index)
                                            : LoadConfigImage(root, installation.index);
  }
  return installation;
}

OpenedInstallation OpenInstallation(const std::string& root_argument, InstallAccess access,
                                    const InstallationGates& gates) {
  const std::string root = access == InstallAccess::kConfigAtExpandedPath
                               ? ExpandPath(root_argument)
                               : ResolveRoot(root_argument);
  return OpenResolvedInstallation(root, access, gates);
}

}  // namespace corvane
