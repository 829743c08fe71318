#include "backups/inventory.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include "backups/set_judge.h"
#include "layout/dat_catalog.h"
#include "platform/directory_listing.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"
#include "write/target_rules.h"
#include "write/transaction_record.h"

namespace corvane {

namespace {

using platform::DirectoryEntry;
using platform::EntryKind;

std::vector<DirectoryEntry> Listed(const std::string& directory) {
  std::optional<std::vector<DirectoryEntry>> entries = platform::ListDirectory(directory);
  if (!entries) throw ToolError("Cannot list the directory \"" + directory + "\".");
  return std::move(*entries);
}

InventoryFile FileOf(const std::string& directory, const std::string& relative_directory,
                     const DirectoryEntry& entry) {
  return InventoryFile{
      relative_directory.empty() ? entry.name : platform::JoinPath(relative_directory, entry.name),
      platform::JoinPath(directory, entry.name), entry.bytes, entry.modified_ns,
      entry.kind == EntryKind::kLink};
}

// The files of one backup copy's name found in R"backups", by role.
struct SetFiles {
  std::optional<DirectoryEntry> copy, digest, target;
};

BackupSetFacts FactsOf(const SetFiles& files) {
  bool link = false;
  for (const std::optional<DirectoryEntry>* entry : {&files.copy, &files.digest, &files.target}) {
    link = link || (*entry && (*entry)->kind == EntryKind::kLink);
  }
  return BackupSetFacts{link, files.target.has_value()};
}

// The entry of a set: its files in the order a prune removes them (digest
// sidecar, target sidecar when there is one, copy) and restore's verdict.
BackupSetEntry SetEntry(const std::string& backups, const std::string& name, const SetFiles& files,
                        SetVerdict verdict) {
  BackupSetEntry set;
  set.copy_name = name;
  set.created_ns = files.copy->modified_ns;
  set.bytes = files.copy->bytes;
  for (const std::optional<DirectoryEntry>* entry : {&files.digest, &files.target, &files.copy}) {
    if (*entry) set.files.push_back(FileOf(backups, kBackupsDirectoryName, **entry));
  }
  set.path = set.files.back().path;
  // Without a target sidecar restore puts the copy back into velkor.dat.
  set.target_text = files.target ? verdict.target_text : "velkor.dat";
  set.verified = verdict.state == SetState::kVerified;
  set.problem = verdict.problem;
  if (set.verified) {
    set.target = verdict.plan->target;
    set.target_absent = verdict.plan->target_absent;
    set.current = !set.target_absent && verdict.plan->current == verdict.plan->updated;
    set.digest = verdict.digest;
  }
  return set;
}

// The files of an incomplete set; a directory in a file's place is no file
// of it, and is left alone.
void AddIncomplete(std::vector<InventoryFile>& incomplete, const std::string& backups,
                   const SetFiles& files) {
  for (const std::optional<DirectoryEntry>* entry : {&files.digest, &files.target, &files.copy}) {
    if (*entry && (*entry)->kind != EntryKind::kOther) {
      incomplete.push_back(FileOf(backups, kBackupsDirectoryName, **entry));
    }
  }
}

// The stems of the files a commit may write: every catalogued DAT file but
// those of personal data, which no command opens.
bool IsCommitStem(const std::string& stem) {
  for (const TDataFile& row : DataFiles()) {
    if (!row.PersonalData && StemOf(row.FileName) == stem) return true;
  }
  return false;
}

std::map<std::string, SetFiles> SetsIn(const std::string& backups) {
  std::map<std::string, SetFiles> sets;
  // Entries that are neither files nor links (a directory in a file's place)
  // are kept: restore meets them too, and refuses the set.
  for (DirectoryEntry& entry : Listed(backups)) {
    const std::optional<SetFileName> name = ParseSetFileName(entry.name);
    if (!name || !IsCommitStem(name->stem)) continue;
    SetFiles& files = sets[name->copy_name];
    switch (name->role) {
      case SetFileRole::kCopy:
        files.copy = std::move(entry);
        break;
      case SetFileRole::kDigest:
        files.digest = std::move(entry);
        break;
      case SetFileRole::kTarget:
        files.target = std::move(entry);
        break;
    }
  }
  return sets;
}

std::vector<InventoryFile> StaleTemporaryFiles(const std::string& root) {
  std::vector<DirectoryEntry> entries = Listed(root);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  std::vector<InventoryFile> stale;
  for (const DirectoryEntry& entry : entries) {
    if (entry.kind != EntryKind::kOther && IsTemporaryFileName(entry.name)) {
      stale.push_back(FileOf(root, "", entry));
    }
  }
  return stale;
}

// Each absent target once, with its newest verified set; `sets` come newest
// first.
std::vector<AbsentTarget> AbsentTargets(const std::string& root,
                                        const std::vector<BackupSetEntry>& sets) {
  const std::string prefix = platform::JoinPath(root, "");  // R
  std::vector<AbsentTarget> absent;
  std::set<std::string> seen;
  for (const BackupSetEntry& set : sets) {
    if (set.target_absent && seen.insert(set.target).second) {
      absent.push_back({set.target.substr(prefix.size()), set.path});
    }
  }
  return absent;
}

bool NewerFirst(const BackupSetEntry& a, const BackupSetEntry& b) {
  if (a.created_ns != b.created_ns) return a.created_ns > b.created_ns;
  return a.copy_name < b.copy_name;
}

}  // namespace

Inventory TakeInventory(const std::string& root, platform::Disk& disk,
                        const RecordSizeLookup& record_size_of) {
  Inventory inventory;
  inventory.stale = StaleTemporaryFiles(root);
  inventory.open_transaction = LookAtOpenTransaction(disk, platform::JoinPath(root, ""));
  const std::string backups = platform::JoinPath(root, kBackupsDirectoryName);
  if (!disk.PathExists(backups)) return inventory;
  if (disk.HasReparseAttribute(backups)) {
    throw ToolError("Backup directory must not be a reparse point.");
  }

  SetJudge judge(root, record_size_of);
  for (const auto& [name, files] : SetsIn(backups)) {
    // Without its copy or its digest sidecar restore cannot prove a set.
    if (!files.copy || !files.digest) {
      AddIncomplete(inventory.incomplete, backups, files);
      continue;
    }
    SetVerdict verdict = judge.JudgeSet(platform::JoinPath(backups, name), FactsOf(files));
    if (verdict.state == SetState::kIncomplete) {
      AddIncomplete(inventory.incomplete, backups, files);
      continue;
    }
    inventory.sets.push_back(SetEntry(backups, name, files, std::move(verdict)));
  }
  std::sort(inventory.sets.begin(), inventory.sets.end(), NewerFirst);
  inventory.absent = AbsentTargets(root, inventory.sets);
  return inventory;
}

}  // namespace corvane
