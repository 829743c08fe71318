#include "backups/inventory.h"

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

#include "backups/backup_names.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "platform/directory_listing.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/target_rules.h"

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

// What every set's verification needs from the installation, checked once as
// `restore` checks it before looking at a backup: the profile, the qualified
// executable and the configuration image. A failure makes every set fail
// with its message.
struct InstallationState {
  std::optional<DataProfile> profile;
  Bytes config;
  std::string problem;
};

InstallationState LoadInstallation(const std::string& root) {
  InstallationState state;
  try {
    const ProfileIndex index = DetectProfile(root);
    state.profile = Profile(index);
    QualifyNativeBinary(root, state.profile->Name);
    state.config = LoadConfigImage(root, index);
  } catch (const ToolError& e) {
    state.problem = e.Message();
  }
  return state;
}

// The record-size lookup, asked once per file name: its answer, or its refusal.
class CatalogSizes {
 public:
  explicit CatalogSizes(const RecordSizeLookup& lookup) : lookup_(lookup) {}

  std::int32_t operator()(const std::string& root, const std::string& name) {
    auto found = answers_.find(name);
    if (found == answers_.end()) {
      try {
        found = answers_.emplace(name, lookup_(root, name)).first;
      } catch (const ToolError& e) {
        found = answers_.emplace(name, e.Message()).first;
      }
    }
    if (const std::string* refusal = std::get_if<std::string>(&found->second)) {
      throw ToolError(*refusal);
    }
    return std::get<std::int32_t>(found->second);
  }

 private:
  const RecordSizeLookup& lookup_;
  std::map<std::string, std::variant<std::int32_t, std::string>> answers_;
};

// The restore check on one complete set. A set with a link among its files
// is refused before anything of it is read.
void Verify(BackupSetEntry& set, const std::string& root, const InstallationState& installation,
            CatalogSizes& sizes) {
  try {
    for (const InventoryFile& file : set.files) {
      if (file.link) throw ToolError("Backup file must not be a reparse point.");
    }
    if (!installation.problem.empty()) throw ToolError(installation.problem);
    ProvenBackup proven = ProveBackup(root, set.files.back().path);
    // A file the catalog refuses (personal data among them) is never opened.
    const std::string name = FileNameOf(proven.target);
    if (!IsFixedDatFile(name)) sizes(root, name);
    const DatWrite write = PlanProvenRestore(
        root, *installation.profile, installation.config, std::move(proven),
        [&sizes](const std::string& r, const std::string& n) { return sizes(r, n); });
    set.verified = true;
    set.target = write.target;
    set.current = write.current == write.updated;
  } catch (const ToolError& e) {
    set.problem = e.Message();
  }
}

BackupSetEntry CompleteSet(const std::string& backups, const std::string& name,
                           const SetFiles& files) {
  BackupSetEntry set;
  set.copy_name = name;
  set.created_ns = files.copy->modified_ns;
  set.bytes = files.copy->bytes;
  for (const DirectoryEntry* entry : {&*files.digest, &*files.target, &*files.copy}) {
    set.files.push_back(FileOf(backups, "backups", *entry));
  }
  if (files.target->kind == EntryKind::kRegularFile) {
    try {
      set.target_text = BackupTargetText(set.files[1].path);
    } catch (const ToolError&) {
      // Left empty; the verification reports what is wrong with it.
    }
  }
  return set;
}

void AddIncomplete(std::vector<InventoryFile>& incomplete, const std::string& backups,
                   const SetFiles& files) {
  for (const std::optional<DirectoryEntry>* entry : {&files.digest, &files.target, &files.copy}) {
    if (*entry) incomplete.push_back(FileOf(backups, "backups", **entry));
  }
}

std::map<std::string, SetFiles> SetsIn(const std::string& backups) {
  std::map<std::string, SetFiles> sets;
  for (DirectoryEntry& entry : Listed(backups)) {
    if (entry.kind == EntryKind::kOther) continue;
    const std::optional<SetFileName> name = ParseSetFileName(entry.name);
    if (!name) continue;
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

bool NewerFirst(const BackupSetEntry& a, const BackupSetEntry& b) {
  if (a.created_ns != b.created_ns) return a.created_ns > b.created_ns;
  return a.copy_name < b.copy_name;
}

}  // namespace

Inventory TakeInventory(const std::string& root, platform::Disk& disk,
                        const RecordSizeLookup& record_size_of) {
  Inventory inventory;
  inventory.stale = StaleTemporaryFiles(root);
  const std::string backups = platform::JoinPath(root, "backups");
  if (!disk.PathExists(backups)) return inventory;
  if (disk.HasReparseAttribute(backups)) {
    throw ToolError("Backup directory must not be a reparse point.");
  }

  const InstallationState installation = LoadInstallation(root);
  CatalogSizes sizes(record_size_of);
  for (const auto& [name, files] : SetsIn(backups)) {
    if (!files.copy || !files.digest || !files.target) {
      AddIncomplete(inventory.incomplete, backups, files);
      continue;
    }
    BackupSetEntry set = CompleteSet(backups, name, files);
    Verify(set, root, installation, sizes);
    inventory.sets.push_back(std::move(set));
  }
  std::sort(inventory.sets.begin(), inventory.sets.end(), NewerFirst);
  return inventory;
}

}  // namespace corvane
