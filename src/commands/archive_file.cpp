/*
 * Turns the arguments of an archive command into a normalized record key and the current bytes of
 * archive.dat, accepting only the writable profile.
 */
#include "commands/archive_file.h"

#include "edits/archive_records.h"
#include "edits/data_directory.h"
#include "layout/load_catalog.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

void RequireA49(const DataProfile& profile) {
  if (std::string(profile.Name) != kWritableProfileName) {
    throw ToolError("Archive records are qualified for A49 only.");
  }
}

}  // namespace

ArchiveFile ReadArchiveFile(const Arguments& args, InstallAccess access) {
  ArchiveFile file;
  // The key is parsed before the installation is opened, so a bad extension or type is refused
  // even when ROOT does not exist. The caller has to check the argument count first, since args[1]
  // to args[3] are read here.
  file.ext = NormalizeArchiveExtension(args[2]);
  file.os_type = ParseOSType(args[3]);

  const OpenedInstallation installation = OpenInstallation(
      args[1], access, {.load_config = LoadCatalogConfig, .require_profile = RequireA49});
  file.write.root = installation.root;
  file.write.target = LocateDataDat(installation.config, "archive.dat");
  file.write.current = ReadCatalogDat(file.write.target, ResolveDataDirectory(installation.config));
  return file;
}

}  // namespace corvane
