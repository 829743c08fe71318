#pragma once

#include <functional>
#include <string>

#include "install/profiles.h"
#include "platform/bytes.h"

namespace corvane {

// The opening of an installation
// ==============================
//
// Every command and companion that reads or writes an installation opens it
// here, so the order of its gates has this one home: the root (expanded or
// resolved), the profile its records.112 picks (DetectProfile), the caller's
// own check of that profile, the qualified velkor.exe (QualifyNativeBinary),
// then velkor.dat (LoadConfigImage or the caller's loader). Each gate runs
// only when the access needs it, and the first refusal is the only one.

// What a command needs of the installation, each access named by what it
// proves.
enum class InstallAccess {
  kConfigAtExpandedPath,  // root only expanded (ExpandPath), profile, velkor.dat
  kConfig,                // root resolved (ResolveRoot), profile, velkor.dat
  kQualifiedBinary,       // root resolved, profile, qualified velkor.exe; velkor.dat not read
  kQualifiedConfig,       // root resolved, profile, qualified velkor.exe, velkor.dat
};

// velkor.dat as a command reads it, in the shape of LoadConfigImage.
using ConfigLoader = std::function<Bytes(const std::string& root, ProfileIndex index)>;

// What a caller adds to the gates.
struct InstallationGates {
  // Reads velkor.dat; LoadConfigImage when empty. The commands that read DAT
  // files pass the layout engine's LoadCatalogConfig (the personal-data check).
  ConfigLoader load_config;
  // Sees the detected profile before the executable is hashed; a refusal
  // raises (get-archive and set-archive take A49 only).
  std::function<void(const DataProfile&)> require_profile;
};

struct OpenedInstallation {
  std::string root;  // as the access proved it: expanded or resolved
  ProfileIndex index = 0;
  const DataProfile* profile = nullptr;
  Bytes config;  // velkor.dat; empty when the access does not read it
};

// Opens the installation that `root_argument` names, as given on a command
// line, for `access`.
OpenedInstallation OpenInstallation(const std::string& root_argument, InstallAccess access,
                                    const InstallationGates& gates = {});

// The same for a root already resolved (ResolveRoot): every gate after the
// root's own.
OpenedInstallation OpenResolvedInstallation(const std::string& root, InstallAccess access,
                                            const InstallationGates& gates = {});

}  // namespace corvane
