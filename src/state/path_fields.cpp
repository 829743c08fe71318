#include "state/path_fields.h"

#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/path_text.h"

namespace corvane {

namespace {

struct PathField {
  const char* file;
  const char* field;
};

// Every release's path fields, by file; TestCmd, Pack, Unpack, View and
// Shell are command lines and stay out.
constexpr PathField kPathFields[] = {
    {"velkor.dat", "SystemPath"}, {"velkor.dat", "DataPath"},     {"velkor.dat", "LogsPath"},
    {"velkor.dat", "MsgsPath"},   {"velkor.dat", "ThemePath"},    {"velkor.dat", "ScriptPath"},
    {"velkor.dat", "DocsPath"},   {"velkor.dat", "Python2Lib"},   {"velkor.dat", "Python3Lib"},
    {"velkor.dat", "SemaPath"},   {"velkor.dat", "InboundPath"},  {"velkor.dat", "TempPath"},
    {"velkor.dat", "WebPath"},    {"velkor.dat", "UnsecurePath"}, {"velkor.dat", "OutboundPath"},
    {"velkor.dat", "AttachPath"}, {"mbases.dat", "Path"},         {"fbases.dat", "Path"},
    {"servers.dat", "WebRoot"},   {"servers.dat", "CertFile"},    {"servers.dat", "KeyFile"},
    {"event.dat", "SemaFile"},
};

// The platform's own delimiter, the one JoinPath writes.
char PlatformDelimiter() { return platform::JoinPath("x", "").back(); }

}  // namespace

bool IsPathField(std::string_view file_name, std::string_view field) {
  for (const PathField& row : kPathFields) {
    if (EqualsIgnoreAsciiCase(row.file, file_name) && EqualsIgnoreAsciiCase(row.field, field)) {
      return true;
    }
  }
  return false;
}

std::string PathFieldNames(std::string_view file_name) {
  std::string names;
  for (const PathField& row : kPathFields) {
    if (!EqualsIgnoreAsciiCase(row.file, file_name)) continue;
    if (!names.empty()) names += ", ";
    names += row.field;
  }
  return names;
}

std::string RootRelativeText(const std::string& root, std::string_view value) {
  const std::string text(value);
  const std::string prefix = platform::JoinPath(root, "");
  std::string rest;
  if (platform::PathHasDirectoryPrefix(text, prefix)) {
    rest = "/" + text.substr(prefix.size());
  } else if (platform::PathHasDirectoryPrefix(platform::JoinPath(text, ""), prefix) &&
             text.size() < prefix.size()) {
    return std::string(kRootMarker);  // the root itself, without its delimiter
  } else {
    return text;
  }
  for (char& c : rest) {
    if (platform::IsPathDelimiter(c)) c = '/';
  }
  return std::string(kRootMarker) + rest;
}

std::optional<std::string> ResolveRootRelative(const std::string& root, std::string_view text) {
  if (!text.starts_with(kRootMarker)) return std::nullopt;
  std::string rest(text.substr(kRootMarker.size()));
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  if (rest.empty()) return root;
  for (char& c : rest) {
    if (c == '/') c = PlatformDelimiter();
  }
  // A drive root or "/" ends with its delimiter already.
  const std::string prefix = platform::JoinPath(root, "");
  return prefix + rest.substr(1);
}

}  // namespace corvane
