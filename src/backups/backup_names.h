#pragma once

#include <optional>
#include <string>

namespace corvane {

// The names a commit gives the files it leaves under a root, and nothing
// else: a backup copy "corvane-" STEM "-" ID ".dat" in R"backups", its
// sidecars (the copy's name + ".sha256" and + ".target"), and the temporary
// file R".corvane-" ID ".new". ID is a TransactionId: 36 characters, upper-case
// hexadecimal digits grouped 8-4-4-4-12. Names are matched exactly, letter
// case included, as the commit writes them.

enum class SetFileRole { kCopy, kDigest, kTarget };

struct SetFileName {
  std::string copy_name;  // the backup copy the file belongs to
  SetFileRole role = SetFileRole::kCopy;
};

// What a file in R"backups" is in a backup set; nullopt for any other name.
std::optional<SetFileName> ParseSetFileName(const std::string& name);

// The STEM of a backup copy's name that ParseSetFileName accepts as a copy:
// the commit makes it of the target's file name without its extension, so
// "corvane-servers-ID.dat" belongs to servers.dat.
std::string CopyNameStem(const std::string& copy_name);

// Whether a file in the root has the name of a commit's temporary file.
bool IsTemporaryFileName(const std::string& name);

// Whether `text` has the form of a TransactionId.
bool IsTransactionIdText(const std::string& text);

}  // namespace corvane
