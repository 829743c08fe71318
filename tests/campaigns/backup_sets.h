#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace corvane::campaigns {

// The files of one backup set in ROOT/backups, as far as they exist: the copy
// "corvane-STEM-ID.dat" and its ".sha256" and ".target" sidecars.
struct BackupSet {
  std::string copy_path;  // full path of the copy (it may be missing)
  std::string name;       // the copy's file name
  std::optional<Bytes> copy;
  std::optional<std::string> digest_sidecar;
  std::optional<std::string> target_sidecar;

  // All three files exist and both sidecars end with their line end: a
  // commit wrote the set to its end. A commit that was killed on its way
  // leaves an incomplete set.
  bool Complete() const;
};

// Every backup set found in ROOT/backups, by copy name.
std::vector<BackupSet> ListBackupSets(const std::string& root);

// The set whose copy is at `copy_path`, read now.
BackupSet ReadBackupSet(const std::string& copy_path);

// Checks a complete set: its name is "corvane-" + stem + "-" + a transaction
// id + ".dat", its digest sidecar is exactly the copy's digest, two blanks,
// the copy's name and CR LF, its target sidecar names `relative_target` and
// CR LF. Returns the problems found, none for a sound set.
std::vector<std::string> CheckBackupSet(const BackupSet& set, const std::string& stem,
                                        const std::string& relative_target);

// Whether `text` is a transaction id: 36 characters, upper-case hexadecimal
// digits grouped 8-4-4-4-12 by hyphens.
bool IsTransactionId(const std::string& text);

}  // namespace corvane::campaigns
