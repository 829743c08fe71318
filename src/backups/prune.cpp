#include "backups/prune.h"

#include <map>
#include <optional>
#include <set>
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

// The removals, and the flush of every directory that lost an entry. The
// flush runs however the removals end: after a failed removal the ones
// before it are made durable all the same (a failed flush then goes
// unreported: the removal's own failure is what the caller hears about).
class Removals {
 public:
  Removals(platform::Disk& disk, const std::string& root) : disk_(disk), root_(root) {}
  ~Removals() {
    if (!flushed_) FlushDirectories();
  }
  Removals(const Removals&) = delete;
  Removals& operator=(const Removals&) = delete;

  void Remove(const InventoryFile& file) {
    if (disk_.HasReparseAttribute(file.path)) RefuseLink(file);
    if (!disk_.RemoveFile(file.path)) throw ToolError("Cannot remove \"" + file.path + "\".");
    // The backups directory when a set's file went, the root when a
    // temporary file did.
    (file.relative.starts_with(platform::JoinPath(kBackupsDirectoryName, "")) ? from_backups_
                                                                              : from_root_) = true;
  }

  // Flushes, raising the first failure.
  void Finish() {
    flushed_ = true;
    if (const std::optional<std::string> failed = FlushDirectories()) {
      throw ToolError("Cannot flush the directory \"" + *failed + "\".");
    }
  }

 private:
  // The first directory whose flush failed; every one is tried.
  std::optional<std::string> FlushDirectories() {
    std::optional<std::string> failed;
    const std::string backups = platform::JoinPath(root_, kBackupsDirectoryName);
    if (from_backups_ && !disk_.SyncDirectory(backups)) failed = backups;
    if (from_root_ && !disk_.SyncDirectory(root_) && !failed) failed = root_;
    return failed;
  }

  platform::Disk& disk_;
  std::string root_;
  bool from_backups_ = false;
  bool from_root_ = false;
  bool flushed_ = false;
};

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

// Whether the copy belongs to the open transaction, whose recovery may need
// it: such a set is never removed.
bool OfOpenTransaction(const Inventory& inventory, const std::string& copy_name) {
  return inventory.open_transaction && IsTransactionBackup(*inventory.open_transaction, copy_name);
}

}  // namespace

std::vector<InventoryFile> PruneList(const Inventory& inventory, std::size_t keep) {
  // Per target: the modification times of the sets counted toward KEEP so
  // far, and the digests of every set kept. Sets come newest first.
  struct Kept {
    std::vector<std::int64_t> counted;
    std::set<std::string> digests;
  };
  std::map<std::string, Kept> kept;
  std::vector<InventoryFile> list;
  for (const BackupSetEntry& set : inventory.sets) {
    if (!set.verified) continue;
    Kept& target = kept[set.target];
    if (OfOpenTransaction(inventory, set.copy_name)) {
      target.digests.insert(set.digest);  // kept whatever KEEP says, and not counted
    } else if (target.digests.contains(set.digest)) {
      Append(list, set.files);  // a newer kept set holds the same bytes
    } else if (set.current) {
      target.digests.insert(set.digest);  // kept, but no earlier state
    } else if (target.counted.size() < keep || target.counted.back() == set.created_ns) {
      // A set as new as the last one counted is kept too, as nothing tells
      // which of the two is newer.
      target.counted.push_back(set.created_ns);
      target.digests.insert(set.digest);
    } else {
      Append(list, set.files);
    }
  }
  for (const InventoryFile& file : inventory.incomplete) {
    const std::optional<SetFileName> name = ParseSetFileName(platform::FileNameOf(file.relative));
    if (!name || !OfOpenTransaction(inventory, name->copy_name)) list.push_back(file);
  }
  Append(list, inventory.stale);
  for (const InventoryFile& file : list) {
    if (file.link) RefuseLink(file);
  }
  return list;
}

void RunPrune(const std::string& root, std::size_t keep, bool apply, Output& out,
              platform::Disk& disk, const RecordSizeLookup& record_size_of) {
  if (!apply) {
    const Inventory inventory = TakeInventory(root, disk, record_size_of);
    PrintList(out, "Plan", "RemoveBytes", PruneList(inventory, keep));
    // The apply would be refused before it removes anything.
    if (inventory.open_transaction) out.Line(std::string("Warning=") + kOpenTransactionRefusal);
    return;
  }
  const std::unique_ptr<platform::DiskHandle> lock =
      TakeWriterLock(disk, platform::JoinPath(root, ""));
  const std::vector<InventoryFile> list =
      PruneList(TakeInventory(root, disk, record_size_of), keep);
  Removals removals(disk, root);
  for (const InventoryFile& file : list) removals.Remove(file);
  removals.Finish();
  PrintList(out, "Applied", "RemovedBytes", list);
}

}  // namespace corvane
