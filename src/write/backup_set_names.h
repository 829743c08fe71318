#pragma once

#include <optional>
#include <string>

namespace corvane {

// The names of a backup set
// =========================
//
// Every name the commit gives a file it leaves under a root, built and read
// here and nowhere else. R is the resolved root with one trailing delimiter,
// STEM the target's file name without its extension ("velkor" for
// velkor.dat), ID a TransactionId: 36 characters, upper-case hexadecimal
// digits grouped 8-4-4-4-12 by hyphens.
//
//   R".corvane.lock"                   the writer lock (writer_lock.h)
//   R"backups"                         the directory of every backup set
//   R"backups/corvane-" STEM "-" ID ".dat"
//                                      a backup copy: the inspected bytes
//   the copy's name + ".sha256"        its digest sidecar: the copy's digest,
//                                      two blanks, the copy's name, CR LF
//   the copy's name + ".target"        its target sidecar: the target's path
//                                      relative to R, CR LF
//   R".corvane-" ID ".new"             the temporary file: the new bytes,
//                                      until it replaces the target
//
// The commit writes the copy, the digest sidecar, the target sidecar and the
// temporary file in that order, each flushed before the next (commit.h).
// Names are read back exactly as they are built, letter case included:
// ParseSetFileName(BackupCopyName(s, id)) gives the copy of stem s, and each
// sidecar name of it the same set.

inline constexpr char kWriterLockName[] = ".corvane.lock";
inline constexpr char kBackupsDirectoryName[] = "backups";

// "corvane-" STEM "-" ID ".dat".
std::string BackupCopyName(const std::string& stem, const std::string& id);

// A copy's name or path with the suffix of its digest or target sidecar.
std::string DigestSidecarOf(const std::string& copy);
std::string TargetSidecarOf(const std::string& copy);

// ".corvane-" ID ".new".
std::string TemporaryFileName(const std::string& id);

enum class SetFileRole { kCopy, kDigest, kTarget };

struct SetFileName {
  std::string copy_name;  // the backup copy the file belongs to
  SetFileRole role = SetFileRole::kCopy;
  std::string stem;  // STEM of the copy's name
};

// What a file in R"backups" is in a backup set; nullopt for any other name.
std::optional<SetFileName> ParseSetFileName(const std::string& name);

// Whether a file in the root has the name of a commit's temporary file.
bool IsTemporaryFileName(const std::string& name);

// Whether `text` has the form of a TransactionId.
bool IsTransactionIdText(const std::string& text);

}  // namespace corvane
