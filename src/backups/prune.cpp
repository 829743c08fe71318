#include "backups/prune.h"

#include <map>
#include <string>

#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"
#include "write/writer_lock.h"

namespace corvane {

namespace {

[[noreturn]] void RefuseLink(const InventoryFile& file) {
  throw ToolError("Cannot remove \"" + file.path + "\": it is a reparse point.");
}

void Append(std::vector<InventoryFile>& list, const std::vector<InventoryFile>& files) {
  list.insert(list.end(), files.begin(), files.end());
}

void RemoveListed(platform::Disk& disk, const std::vector<InventoryFile>& files) {
  for (const InventoryFile& file : files) {
    if (disk.HasReparseAttribute(file.path)) RefuseLink(file);
    if (!disk.RemoveFile(file.path)) throw ToolError("Cannot remove \"" + file.path + "\".");
  }
}

void Flush(platform::Disk& disk, const std::string& directory) {
  if (!disk.SyncDirectory(directory)) {
    throw ToolError("Cannot flush the directory \"" + directory + "\".");
  }
}

// The backups directory when a set's file went, the root when a temporary
// file did.
void FlushDirectoriesOf(platform::Disk& disk, const std::string& root,
                        const std::vector<InventoryFile>& removed) {
  const std::string backups_prefix = platform::JoinPath(kBackupsDirectoryName, "");
  bool from_backups = false;
  bool from_root = false;
  for (const InventoryFile& file : removed) {
    if (file.relative.starts_with(backups_prefix)) {
      from_backups = true;
    } else {
      from_root = true;
    }
  }
  if (from_backups) Flush(disk, platform::JoinPath(root, kBackupsDirectoryName));
  if (from_root) Flush(disk, root);
}

void PrintList(Output& out, const char* action, const char* bytes_key,
               const std::vector<InventoryFile>& files) {
  if (files.empty()) {
    out.Line("Action=Unchanged");
    return;
  }
  out.Line(std::string("Action=") + action);
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    out.Line("Remove." + std::to_string(i + 1) + "=" + files[i].relative);
    bytes += files[i].bytes;
  }
  out.Line(std::string(bytes_key) + "=" + std::to_string(bytes));
}

}  // namespace

std::vector<InventoryFile> PruneList(const Inventory& inventory, std::size_t keep) {
  // The modification times of the verified sets kept so far, per target.
  // Sets come newest first; a set as new as the last one kept is kept too,
  // as nothing tells which of the two is newer.
  std::map<std::string, std::vector<std::int64_t>> kept;
  std::vector<InventoryFile> list;
  for (const BackupSetEntry& set : inventory.sets) {
    if (!set.verified) continue;
    std::vector<std::int64_t>& times = kept[set.target];
    if (times.size() < keep || times.back() == set.created_ns) {
      times.push_back(set.created_ns);
    } else {
      Append(list, set.files);
    }
  }
  Append(list, inventory.incomplete);
  Append(list, inventory.stale);
  for (const InventoryFile& file : list) {
    if (file.link) RefuseLink(file);
  }
  return list;
}

void RunPrune(const std::string& root, std::size_t keep, bool apply, Output& out,
              platform::Disk& disk, const RecordSizeLookup& record_size_of) {
  if (!apply) {
    PrintList(out, "Plan", "RemoveBytes",
              PruneList(TakeInventory(root, disk, record_size_of), keep));
    return;
  }
  const std::unique_ptr<platform::DiskHandle> lock =
      TakeWriterLock(disk, platform::JoinPath(root, ""));
  const std::vector<InventoryFile> list =
      PruneList(TakeInventory(root, disk, record_size_of), keep);
  RemoveListed(disk, list);
  FlushDirectoriesOf(disk, root, list);
  PrintList(out, "Applied", "RemovedBytes", list);
}

}  // namespace corvane
