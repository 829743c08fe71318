// get ROOT FIELD: one public configuration field of velkor.dat. The root is
// only expanded, never resolved.
#include "install/config_fields.h"
#include "install/installation.h"
#include "layout/load_catalog.h"
#include "platform/arguments.h"
#include "platform/ascii.h"
#include "platform/output.h"
#include "platform/tool_error.h"
#include "write/report.h"

namespace corvane {

namespace {

// The value of a public configuration field, looked up in the profile's
// fields first and then among the A49-only names; get never consults
// records.112 for field places.
std::string ReadPublicField(const Bytes& config, ProfileIndex index, const std::string& name) {
  const DataProfile& profile = Profile(index);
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
    return std::to_string(config.at(at) | (config.at(at + 1) << 8));
  }
  throw ToolError("Field is not in the public configuration allowlist.");
}

}  // namespace

void RunGet(const Arguments& args, Output& out, WritePreview*) {
  const OpenedInstallation installation = OpenInstallation(
      args[1], InstallAccess::kConfigAtExpandedPath, {.load_config = LoadCatalogConfig});
  out.Line(ReadPublicField(installation.config, installation.index, args[2]));
}

}  // namespace corvane
