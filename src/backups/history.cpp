#include "backups/history.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "backups/history_lines.h"
#include "backups/history_names.h"
#include "backups/inventory.h"
#include "backups/set_judge.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/dat_catalog.h"
#include "layout/load_catalog.h"
#include "platform/ascii.h"
#include "platform/directory_listing.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/backup_set_names.h"

namespace corvane {

namespace {

constexpr char kIncomplete[] = "Backup set is incomplete.";

// The one place where a set is judged and read: the inventory's verdict
// first, then restore's judge once more as the copy is read, so the bytes
// compared are the very bytes that verified.
Bytes ReadVerifiedSet(SetJudge& judge, const BackupSetEntry& set) {
  if (!set.verified) throw ToolError(set.problem);
  BackupSetFacts facts;
  for (const InventoryFile& file : set.files) {
    facts.link = facts.link || file.link;
    facts.target_sidecar = facts.target_sidecar || file.path == TargetSidecarOf(set.path);
  }
  SetVerdict verdict = judge.JudgeSet(set.path, facts);
  if (verdict.state == SetState::kIncomplete) throw ToolError(kIncomplete);
  if (verdict.state != SetState::kVerified) throw ToolError(verdict.problem);
  if (verdict.plan->target != set.target) throw ToolError("Backup set changed while it was read.");
  return std::move(verdict.plan->updated);
}

void RequireFit(const Bytes& bytes, const TRecordType& type) {
  if (bytes.size() % static_cast<std::size_t>(type.Size) != 0) {
    throw ToolError("Snapshot size does not fit the record layout.");
  }
}

// The modification time of an existing file, from its directory's listing
// (the exact name, else one that differs in ASCII case only).
std::int64_t ModifiedNs(const std::string& path) {
  const std::string directory = platform::DirectoryOf(path);
  const std::string name = platform::FileNameOf(path);
  const std::optional<std::vector<platform::DirectoryEntry>> entries =
      platform::ListDirectory(directory);
  if (!entries) throw ToolError("Cannot list the directory \"" + directory + "\".");
  std::optional<std::int64_t> other_case;
  for (const platform::DirectoryEntry& entry : *entries) {
    if (entry.name == name) return entry.modified_ns;
    if (EqualsIgnoreAsciiCase(entry.name, name)) other_case = entry.modified_ns;
  }
  if (!other_case) throw ToolError("Unable to open file \"" + path + "\".");
  return *other_case;
}

// 0 (1970) for a file whose time cannot be had.
std::int64_t ModifiedNsIfKnown(const std::string& path) {
  try {
    return ModifiedNs(path);
  } catch (const ToolError&) {
    return 0;
  }
}

struct Snapshot {
  SnapshotLabel label;
  Bytes bytes;
};

// The target as it is now.
Snapshot CurrentSnapshot(const std::string& target, const TRecordType& type) {
  // The target of a data file lies in the data directory.
  Snapshot current{{kCurrentSnapshot, 0}, ReadCatalogDat(target, platform::DirectoryOf(target))};
  current.label.created_ns = ModifiedNs(target);
  RequireFit(current.bytes, type);
  return current;
}

// A complete set, or an incomplete one (set null), in a target's history.
struct HistoryEntry {
  SnapshotLabel label;
  const BackupSetEntry* set = nullptr;
};

struct TargetHistory {
  std::vector<HistoryEntry> entries;       // oldest first
  const BackupSetEntry* newest = nullptr;  // the newest verified set, if any
  const TRecordType* type = nullptr;       // with a verified set
};

// By the target's file name in lower case: catalogued names are unique in
// an installation. A verified set names its target as restore resolved it;
// any other set as its sidecar says, and an incomplete one by its copy's
// stem, since nothing of it is read.
using Histories = std::map<std::string, TargetHistory>;

std::string TargetKey(const BackupSetEntry& set) {
  return AsciiLower(platform::FileNameOf(set.verified ? set.target : set.target_text));
}

bool OlderFirst(const HistoryEntry& a, const HistoryEntry& b) {
  if (a.label.created_ns != b.label.created_ns) return a.label.created_ns < b.label.created_ns;
  return a.label.name < b.label.name;
}

Histories CollectHistories(const std::string& root, const Inventory& inventory) {
  Histories histories;
  for (const BackupSetEntry& set : inventory.sets) {  // newest first
    TargetHistory& history = histories[TargetKey(set)];
    history.entries.push_back({{set.path, set.created_ns}, &set});
    if (set.verified && !history.newest) history.newest = &set;
  }
  // One gap per incomplete set, dated by its copy when that is left.
  std::map<std::string, SnapshotLabel> incomplete;
  for (const InventoryFile& file : inventory.incomplete) {
    const std::optional<SetFileName> name = ParseSetFileName(platform::FileNameOf(file.path));
    if (!name) continue;
    const auto [found, added] = incomplete.emplace(
        name->copy_name, SnapshotLabel{SnapshotPath(root, name->copy_name), file.modified_ns});
    if (!added && name->role == SetFileRole::kCopy) found->second.created_ns = file.modified_ns;
  }
  for (const auto& [copy, label] : incomplete) {
    const std::string stem = ParseSetFileName(copy)->stem;
    histories[AsciiLower(stem + ".dat")].entries.push_back({label, nullptr});
  }
  for (auto& [key, history] : histories) {
    std::sort(history.entries.begin(), history.entries.end(), OlderFirst);
  }
  return histories;
}

// The targets a log shows: those named, or every one with sets, catalogued
// files in the catalog's order and then the others by name.
std::vector<std::string> SelectTargets(const Histories& histories,
                                       const std::vector<std::string>& files) {
  std::vector<std::string> keys;
  const auto add = [&keys](const std::string& key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  };
  if (!files.empty()) {
    for (const std::string& file : files) add(RequireDataFile(file).FileName);
    return keys;
  }
  for (const TDataFile& row : DataFiles()) {
    if (histories.contains(row.FileName)) add(row.FileName);
  }
  for (const auto& [key, history] : histories) add(key);
  return keys;
}

// Lays out every target with a verified set before a line is printed, so
// the catalog is read once and a refusal comes first.
std::unique_ptr<TRecordCatalog> AttachTypes(const std::string& root, Histories& histories,
                                            const std::vector<std::string>& keys) {
  std::unique_ptr<TRecordCatalog> catalog;
  for (const std::string& key : keys) {
    const auto found = histories.find(key);
    if (found == histories.end() || !found->second.newest) continue;
    if (!catalog) catalog = LoadRecordCatalog(root);
    found->second.type = &RecordTypeOf(*catalog, RequireDataFile(key));
  }
  return catalog;
}

// Prints the steps and gaps of one target after another, counting each
// across the whole log.
class LogWriter {
 public:
  LogWriter(Output& out, SetJudge& judge) : out_(out), judge_(judge) {}

  void Target(const TargetHistory& history) {
    last_.reset();
    for (const HistoryEntry& entry : history.entries) {
      if (!entry.set) {
        Gap(entry.label, kIncomplete);
        continue;
      }
      try {
        if (entry.set->verified && entry.set->target != history.newest->target) {
          throw ToolError("Backup set restores another file than the newest set.");
        }
        Bytes bytes = ReadVerifiedSet(judge_, *entry.set);
        RequireFit(bytes, *history.type);
        Next(history, Snapshot{entry.label, std::move(bytes)});
      } catch (const ToolError& e) {
        Gap(entry.label, e.Message());
      }
    }
    if (!last_) return;
    try {
      Next(history, CurrentSnapshot(history.newest->target, *history.type));
    } catch (const ToolError& e) {
      Gap({kCurrentSnapshot, ModifiedNsIfKnown(history.newest->target)}, e.Message());
    }
  }

 private:
  void Gap(const SnapshotLabel& label, const std::string& reason) {
    PrintGap(out_, ++gaps_, label, reason);
  }

  void Next(const TargetHistory& history, Snapshot snapshot) {
    if (last_) {
      PrintStep(out_, ++steps_,
                {last_->label, snapshot.label, history.newest->target_text, history.type,
                 &last_->bytes, &snapshot.bytes});
    }
    last_ = std::move(snapshot);
  }

  Output& out_;
  SetJudge& judge_;
  std::optional<Snapshot> last_;
  std::size_t steps_ = 0;
  std::size_t gaps_ = 0;
};

ToolError NoSetNamed(const std::string& text) {
  return ToolError("No backup set of this root is named \"" + DisplayText(text) + "\".");
}

SnapshotArgument ParseSet(const std::string& text, const std::string& root) {
  const std::optional<SnapshotArgument> argument =
      ParseSnapshotArgument(text, platform::JoinPath(root, kBackupsDirectoryName), ExpandPath);
  if (!argument) throw NoSetNamed(text);
  return *argument;
}

// The complete set of that name, verified; refused with restore's message
// when it is not.
const BackupSetEntry& VerifiedSet(const Inventory& inventory, const std::string& copy_name,
                                  const std::string& text) {
  for (const BackupSetEntry& set : inventory.sets) {
    if (set.copy_name != copy_name) continue;
    if (!set.verified) throw ToolError(set.problem);
    return set;
  }
  for (const InventoryFile& file : inventory.incomplete) {
    const std::optional<SetFileName> name = ParseSetFileName(platform::FileNameOf(file.path));
    if (name && name->copy_name == copy_name) throw ToolError(kIncomplete);
  }
  throw NoSetNamed(text);
}

// A diff's two arguments (FROM, TO): as given, and parsed.
using DiffTexts = std::array<std::string, 2>;
using DiffArguments = std::array<SnapshotArgument, 2>;
// The verified set each names; null for current.
using DiffSets = std::array<const BackupSetEntry*, 2>;

// Both arguments name a snapshot of this root, current at most one of them.
DiffArguments ParseDiffArguments(const std::string& root, const DiffTexts& texts) {
  const DiffArguments arguments = {ParseSet(texts[0], root), ParseSet(texts[1], root)};
  if (arguments[0].current && arguments[1].current) {
    throw ToolError("Name a backup set to compare with current.");
  }
  return arguments;
}

// The sets named, each verified in the inventory, both of one target.
DiffSets VerifiedDiffSets(const Inventory& inventory, const DiffArguments& arguments,
                          const DiffTexts& texts) {
  DiffSets sets = {nullptr, nullptr};
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (!arguments[i].current) sets[i] = &VerifiedSet(inventory, arguments[i].copy_name, texts[i]);
  }
  if (sets[0] && sets[1] && sets[0]->target != sets[1]->target) {
    throw ToolError("The two snapshots are of different targets.");
  }
  return sets;
}

// One side of a diff: the set's bytes as restore reads them, or with no set
// the target as it is now; either must fit the target's record layout.
Snapshot ReadDiffSnapshot(SetJudge& judge, const BackupSetEntry* set, const std::string& target,
                          const TRecordType& type) {
  if (!set) return CurrentSnapshot(target, type);
  Snapshot snapshot{{set->path, set->created_ns}, ReadVerifiedSet(judge, *set)};
  RequireFit(snapshot.bytes, type);
  return snapshot;
}

// The lines are held until the change is complete, so that a refusal while
// it is made prints none of them.
void PrintWholeDiff(Output& out, const SnapshotChange& change) {
  StringOutput held;
  PrintDiffLines(held, change);
  out.Write(held.Text());
}

}  // namespace

void PrintLog(Output& out, const std::string& root, const std::vector<std::string>& files,
              platform::Disk& disk, const RecordSizeLookup& record_size_of) {
  const Inventory inventory = TakeInventory(root, disk, record_size_of);
  Histories histories = CollectHistories(root, inventory);
  const std::vector<std::string> keys = SelectTargets(histories, files);
  const std::unique_ptr<TRecordCatalog> catalog = AttachTypes(root, histories, keys);
  SetJudge judge(root, record_size_of);
  LogWriter writer(out, judge);
  for (const std::string& key : keys) {
    const auto found = histories.find(key);
    if (found != histories.end()) writer.Target(found->second);
  }
}

void PrintDiff(Output& out, const std::string& root, const std::string& from, const std::string& to,
               platform::Disk& disk, const RecordSizeLookup& record_size_of) {
  const DiffTexts texts = {from, to};
  const DiffArguments arguments = ParseDiffArguments(root, texts);
  const Inventory inventory = TakeInventory(root, disk, record_size_of);
  const DiffSets sets = VerifiedDiffSets(inventory, arguments, texts);
  const BackupSetEntry& known = sets[0] ? *sets[0] : *sets[1];
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
  const TRecordType& type =
      RecordTypeOf(*catalog, RequireDataFile(platform::FileNameOf(known.target)));
  SetJudge judge(root, record_size_of);
  const Snapshot before = ReadDiffSnapshot(judge, sets[0], known.target, type);
  const Snapshot after = ReadDiffSnapshot(judge, sets[1], known.target, type);
  PrintWholeDiff(
      out, {before.label, after.label, known.target_text, &type, &before.bytes, &after.bytes});
}

}  // namespace corvane
