#include "cli/inspect_commands.h"

#include "hash/sha256.h"
#include "install/config_fields.h"
#include "install/native_binary.h"
#include "install/offline.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/load_catalog.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The value of a public configuration field, looked up in the profile's
// fields first and then among the A49-only names; get never consults
// records.112 for field places.
std::string ReadPublicField(const Bytes& config, ProfileIndex index, const std::string& name) {
  const DataProfile& profile = Profile(index);
  // Each lookup returns at its first match, so a profile field wins over a later group with the
  // same name.
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    if (EqualsIgnoreAsciiCase(name, profile.Fields[i].Name)) {
      return ReadProfileString(config, profile.Fields[i]);
    }
  }
  if (auto field = FindLogDateFormatField(index, name)) return ReadProfileString(config, *field);
  if (auto offset = FindCodePageField(index, name)) {
    return CodePageName(name, config.at(static_cast<std::size_t>(*offset)));
  }
  if (auto field = FindLogFilesField(index, name)) {
    const std::size_t at = static_cast<std::size_t>(field->Offset);
    // The count is a 16-bit number with its low byte first: bytes 0x00 0x01 give 0 + 256 = 256.
    // at() checks both positions against the image size.
    return std::to_string(config.at(at) | (config.at(at + 1) << 8));
  }
  // Also reached for a name that only another release knows.
  throw ToolError("Field is not in the public configuration allowlist.");
}

}  // namespace

void RunInspect(const Arguments& args, Output& out) {
  const std::string root = ExpandPath(args[1]);
  const ProfileIndex index = DetectProfile(root);
  const Bytes config = LoadCatalogConfig(root, index);
  // Nothing is printed until every load has succeeded.
  const DataProfile& profile = Profile(index);
  out.Line(std::string("Profile=") + profile.Name);
  out.Line(std::string("DataVersion=") + profile.DataVersion);
  out.Line("RecordBytes=" + std::to_string(config.size()));
  out.Line(std::string("RecordsSHA256=") + profile.RecordsSHA256);
  out.Line("ConfigSHA256=" + Sha256Hex(config));
  out.Line("WritesEnabled=false");
}

void RunGet(const Arguments& args, Output& out) {
  const std::string root = ExpandPath(args[1]);
  const ProfileIndex index = DetectProfile(root);
  const Bytes config = LoadCatalogConfig(root, index);
  out.Line(ReadPublicField(config, index, args[2]));
}

void RunProfile(const Arguments& args, Output& out) {
  // Comes first, so that args[1] exists when it is read below.
  AcceptArgumentCount(args, 2, "Use profile ROOT.");
  const std::string root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(root);
  const DataProfile& profile = Profile(index);
  // Its return value is not used: a binary that does not qualify ends the command here.
  QualifyNativeBinary(root, profile.Name);
  out.Line(std::string("Profile=") + profile.Name);
  out.Line(std::string("RecordsSHA256=") + profile.RecordsSHA256);
  out.Line("RecordBytes=" + std::to_string(profile.RecordBytes));
}

void RunCheckOffline(const Arguments& args, Output& out) {
  AcceptArgumentCount(args, 2, "Use check-offline ROOT.");
  const std::string root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(root);
  QualifyNativeBinary(root, Profile(index).Name);
  // Returns only when the installation is offline, which is why the line below can be a fixed
  // text.
  RequireOffline(root);
  out.Line("State=Stopped");
}

}  // namespace corvane
