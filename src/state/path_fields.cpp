/*
 * Decides which fields hold paths and converts those paths between their stored form and the
 * %ROOT% form. Two fixed tables answer the lookups by file and field name. RootRelativeText goes
 * from a stored value to the document's text, and ResolveRootRelative goes back;
 * ResolveRootRelativeValue wraps the latter for escaped value texts. PathValueWarnings only
 * reports what is odd about a path and is the one function here that asks the disk.
 */
#include "state/path_fields.h"

#include <algorithm>
#include <span>

#include "layout/leaf_value.h"
#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// Every release's path fields, by file; TestCmd, Pack, Unpack, View and
// Shell are command lines and stay out.
constexpr PathKind kDir = PathKind::kDirectory;
// The order of the rows is the order in which PathFieldsOf and PathFieldNames give them.
constexpr PathField kPathFields[] = {
    {"velkor.dat", "SystemPath", kDir},
    {"velkor.dat", "DataPath", kDir},
    {"velkor.dat", "LogsPath", kDir},
    {"velkor.dat", "MsgsPath", kDir},
    {"velkor.dat", "ThemePath", kDir},
    {"velkor.dat", "ScriptPath", kDir},
    {"velkor.dat", "DocsPath", kDir},
    {"velkor.dat", "Python2Lib", kDir},
    {"velkor.dat", "Python3Lib", kDir},
    {"velkor.dat", "SemaPath", kDir},
    {"velkor.dat", "InboundPath", kDir},
    {"velkor.dat", "TempPath", kDir},
    {"velkor.dat", "WebPath", kDir},
    {"velkor.dat", "UnsecurePath", kDir},
    {"velkor.dat", "OutboundPath", kDir},
    {"velkor.dat", "AttachPath", kDir},
    {"mbases.dat", "Path", kDir},
    {"fbases.dat", "Path", kDir},
    {"servers.dat", "WebRoot", kDir},
    {"servers.dat", "CertFile", PathKind::kFile},
    {"servers.dat", "KeyFile", PathKind::kFile},
    {"event.dat", "SemaFile", PathKind::kFile},
};

// set-config's other names of velkor.dat's path fields.
constexpr PathField kRequestNames[] = {
    {"velkor.dat", "Python2Library", kDir},
    {"velkor.dat", "Python3Library", kDir},
};

// File and field must match in the same row: "Path" belongs to mbases.dat and fbases.dat, but is
// no path field of velkor.dat.
bool InTable(std::span<const PathField> table, std::string_view file_name, std::string_view field) {
  return std::any_of(table.begin(), table.end(), [&](const PathField& row) {
    return EqualsIgnoreAsciiCase(row.file, file_name) && EqualsIgnoreAsciiCase(row.field, field);
  });
}

// The platform's own delimiter, the one JoinPath writes.
char PlatformDelimiter() { return platform::JoinPath("x", "").back(); }

}  // namespace

bool IsPathField(std::string_view file_name, std::string_view field) {
  return InTable(kPathFields, file_name, field);
}

std::vector<PathField> PathFieldsOf(std::string_view file_name) {
  std::vector<PathField> fields;
  for (const PathField& row : kPathFields) {
    if (EqualsIgnoreAsciiCase(row.file, file_name)) fields.push_back(row);
  }
  return fields;
}

bool IsPathKey(std::string_view file_name, std::string_view key) {
  // The other request names stay in a table of their own, so that PathFieldsOf and PathFieldNames
  // do not list them as fields.
  return IsPathField(file_name, key) || InTable(kRequestNames, file_name, key);
}

std::string PathFieldNames(std::string_view file_name) {
  std::string names;
  for (const PathField& row : PathFieldsOf(file_name)) {
    if (!names.empty()) names += ", ";
    names += row.field;
  }
  return names;
}

namespace {

// The ROOT-relative form of the stored path `path`, or none for a path
// outside the root.
std::optional<std::string> RootRelativePath(const std::string& root, const std::string& path) {
  // The prefix ends with a delimiter, so that root /bbs does not claim /bbs2. With that root,
  // /bbs/data becomes %ROOT%/data.
  const std::string prefix = platform::JoinPath(root, "");
  std::string rest;
  if (platform::PathHasDirectoryPrefix(path, prefix)) {
    rest = "/" + path.substr(prefix.size());
  } else if (platform::PathHasDirectoryPrefix(platform::JoinPath(path, ""), prefix) &&
             path.size() < prefix.size()) {
    // Root /bbs stored as "/bbs" gives the bare marker, while "/bbs/" matches the prefix above and
    // gives "%ROOT%/". ResolveRootRelative turns each back into the form it came from.
    return std::string(kRootMarker);  // the root itself, without its delimiter
  } else {
    return std::nullopt;
  }
  // Done before the marker is put in front, so that the document's form uses "/" on any platform.
  for (char& c : rest) {
    if (platform::IsPathDelimiter(c)) c = '/';
  }
  return std::string(kRootMarker) + rest;
}

// The bytes a value text stands for; none for a text that is no value text.
std::optional<std::string> StoredText(std::string_view text) {
  // A malformed escape is an expected input here, so the ToolError becomes an empty result and the
  // callers choose what to do.
  try {
    const Bytes bytes = UnescapeValue(text);
    return std::string(bytes.begin(), bytes.end());
  } catch (const ToolError&) {
    return std::nullopt;
  }
}

}  // namespace

// Text that cannot be unescaped, like a path outside the root, comes back unchanged. A converted
// path is escaped again.
std::string RootRelativeText(const std::string& root, std::string_view value) {
  const std::optional<std::string> stored = StoredText(value);
  const std::optional<std::string> relative =
      stored ? RootRelativePath(root, *stored) : std::nullopt;
  return relative ? EscapeValue(*relative) : std::string(value);
}

std::optional<std::string> ResolveRootRelativeValue(const std::string& root,
                                                    std::string_view text) {
  // Unescaping comes first, so an escape in the rest is resolved as the byte it stands for. None
  // means that the text is malformed or has no marker.
  const std::optional<std::string> stored = StoredText(text);
  if (!stored) return std::nullopt;
  const std::optional<std::string> path = ResolveRootRelative(root, *stored);
  return path ? std::optional(EscapeValue(*path)) : std::nullopt;
}

std::optional<std::string> ResolveRootRelative(const std::string& root, std::string_view text) {
  if (!text.starts_with(kRootMarker)) return std::nullopt;
  std::string rest(text.substr(kRootMarker.size()));
  // "%ROOT%data" is ordinary text, not a path below the root.
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  // Must come before the substr(1) below, which would throw on an empty rest if the rest were ever
  // that short.
  if (rest.empty()) return root;
  for (char& c : rest) {
    if (c == '/') c = PlatformDelimiter();
  }
  // A drive root or "/" ends with its delimiter already.
  const std::string prefix = platform::JoinPath(root, "");
  // The prefix already ends with a delimiter, so the rest's own is dropped. On Windows, root
  // C:\bbs and "%ROOT%/data/logs" give C:\bbs\data\logs.
  return prefix + rest.substr(1);
}

// A path that is not absolute returns at once with that single warning, before the disk is asked;
// an absolute one can collect two.
std::vector<std::string> PathValueWarnings(const std::string& root, PathKind kind,
                                           const std::string& value, platform::Disk& disk) {
  const std::string shown = DisplayText(value);
  if (!platform::IsAbsoluteDirectoryText(value)) return {shown + " is not an absolute path."};
  std::vector<std::string> warnings;
  if (!RootRelativeText(root, value).starts_with(kRootMarker)) {
    warnings.push_back(shown + " lies outside the root.");
  }
  // A directory field is looked up itself, a file field only by its parent, so a missing file
  // alone gives no warning.
  if (kind == PathKind::kDirectory && !disk.IsExistingDirectory(value)) {
    warnings.push_back(shown + " is not an existing directory.");
  } else if (kind == PathKind::kFile && !disk.IsExistingDirectory(platform::DirectoryOf(value))) {
    warnings.push_back(shown + " is not in an existing directory.");
  }
  return warnings;
}

}  // namespace corvane
