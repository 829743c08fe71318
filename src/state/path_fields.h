#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace corvane {

// Path fields and their ROOT-relative form
// ========================================
//
// A path field is a field of a catalogued file that names a directory or a
// file of the installation: velkor.dat's directory fields, the bases' Path,
// the servers' WebRoot, CertFile and KeyFile, an event's SemaFile. This table
// is the one list of them; a release whose layout lacks one of its fields
// simply has no such field. Command lines (an archiver's Pack, an event's
// Shell) are not paths: they are written as they are.
//
// A document names a path inside the installation relative to its root, so
// that it means the same on every installation it is planned on:
//
//   %ROOT%            the root itself
//   %ROOT%/data       the root's directory "data"
//
// The rest after the marker always uses "/"; the plan turns it into the
// target platform's delimiter. A path outside the root is written as it is.
// In a set-record block the form is a value text like every value there:
// the rest may hold \xHH escapes, and the resolved path is one again.

constexpr std::string_view kRootMarker = "%ROOT%";

// What a path field names: a directory, or a file (a certificate, a key, a
// semaphore file) that may be made later in a directory that exists.
enum class PathKind { kDirectory, kFile };

struct PathField {
  const char* file;
  const char* field;
  PathKind kind;
};

// Whether `field` is a path field of the catalogued file `file_name` (both
// compared without regard to ASCII case).
bool IsPathField(std::string_view file_name, std::string_view field);

// The path fields of a file, in the table's order.
std::vector<PathField> PathFieldsOf(std::string_view file_name);

// Whether a request key names a path field of `file_name`: a path field, or
// one of the other names set-config takes for one (Python2Library and
// Python3Library, edits/config_edit.cpp).
bool IsPathKey(std::string_view file_name, std::string_view key);

// The path fields of a file, in the table's order, joined by ", "; empty
// when the file has none.
std::string PathFieldNames(std::string_view file_name);

// The text a document holds for a path field whose value text (as `list`
// prints it: layout/leaf_value.h) is `value`, on an installation whose
// resolved root is `root`: for a stored path inside the root (the platform's
// comparison of file names) the ROOT-relative form, as a value text; else
// `value`.
std::string RootRelativeText(const std::string& root, std::string_view value);

// The stored path a request's `text` stands for on the installation whose
// resolved root is `root`: the root and the rest, with the platform's
// delimiter, when the text begins with the marker (followed by nothing or
// "/"); none for any other text, which stands for itself. For the requests
// that take a value as it is stored (set-config, set-server).
std::optional<std::string> ResolveRootRelative(const std::string& root, std::string_view text);

// The same for a request whose values are value texts (set-record): the
// text's bytes resolved, and the path given back as a value text, so that a
// delimiter before an "x" (C:\bbs\xfer on Windows) is not read as an escape.
std::optional<std::string> ResolveRootRelativeValue(const std::string& root, std::string_view text);

// What is odd about the non-empty stored path `value` of a field of kind
// `kind` on the installation whose resolved root is `root`, as the plan's
// warnings say it (VALUE shown as DisplayText):
//
//   VALUE is not an absolute path.
//   VALUE lies outside the root.
//   VALUE is not an existing directory.      a directory field
//   VALUE is not in an existing directory.   a file field (its directory)
//
// in this order, each that applies; the last two only for an absolute path.
std::vector<std::string> PathValueWarnings(const std::string& root, PathKind kind,
                                           const std::string& value, platform::Disk& disk);

}  // namespace corvane
