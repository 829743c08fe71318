#pragma once

#include <optional>
#include <string>
#include <string_view>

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

constexpr std::string_view kRootMarker = "%ROOT%";

// Whether `field` is a path field of the catalogued file `file_name` (both
// compared without regard to ASCII case).
bool IsPathField(std::string_view file_name, std::string_view field);

// The path fields of a file, in the table's order, joined by ", "; empty
// when the file has none.
std::string PathFieldNames(std::string_view file_name);

// The text a document holds for the stored path `value` of an installation
// whose resolved root is `root`: the ROOT-relative form for a path inside
// the root (the platform's comparison of file names), else `value`.
std::string RootRelativeText(const std::string& root, std::string_view value);

// The path a document's `text` stands for on the installation whose resolved
// root is `root`: the root and the rest, with the platform's delimiter, when
// the text begins with the marker (followed by nothing or "/"); none for any
// other text, which stands for itself.
std::optional<std::string> ResolveRootRelative(const std::string& root, std::string_view text);

}  // namespace corvane
