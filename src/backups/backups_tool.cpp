/*
 * Turns the command line of corvane-backups into one of four actions: inventory, log, diff or
 * prune. RunBackupsTool hands the program's description and a callback to the shared front end;
 * the callback picks the action and passes on the disk and record-size lookup of the environment.
 * Argument mistakes found here are thrown as ToolError with the usage line of the form concerned.
 */
#include "backups/backups_tool.h"

#include <limits>

#include "backups/history.h"
#include "backups/history_names.h"
#include "backups/inventory_lines.h"
#include "backups/prune.h"
#include "frontend/front_end.h"
#include "install/root.h"
#include "layout/record_size.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

constexpr const char kUsage[] =
    "Use corvane-backups ROOT [prune KEEP [--apply] | log [FILE.dat ...] | diff SET [SET | "
    "current]].";
constexpr const char kDiffUsage[] = "Use corvane-backups ROOT diff SET [SET | current].";
constexpr const char kPruneUsage[] = "Use corvane-backups ROOT prune KEEP [--apply].";

ProgramFrontEnd BackupsFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-backups";
  program.summary = "backup sets of a Velkor installation";
  program.forms = {"ROOT", "ROOT prune KEEP [--apply]", "ROOT log [FILE.dat ...]",
                   "ROOT diff SET [SET | current]"};
  program.notes = {
      "The inventory lists and verifies every backup set; prune keeps, for each target,",
      "the newest KEEP earlier states that differ from the current file (KEEP 1 or more)",
      "and removes the other sets, incomplete sets and stale temporary files, with",
      "--apply only and under the writer lock.",
      "log prints the change between each two snapshots of a target, oldest first, up to",
      "the current file; diff the change between two (SET: the path restore takes, or",
      "the backup's name as the inventory prints it). Both only read.",
  };
  return program;
}

// Digits only, 1 or more; a count beyond any number of sets keeps them all.
std::size_t ParseKeep(const std::string& text) {
  // An empty text has to be refused here, since the loop would not run. Leading zeros are
  // accepted: "01" gives 1, while "00" ends as 0 and is refused after the loop.
  if (text.empty()) throw ToolError(kPruneUsage);
  std::size_t keep = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw ToolError(kPruneUsage);
    const auto digit = static_cast<std::size_t>(c - '0');
    constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
    // The test comes before the multiplication, so nothing wraps. With a 64-bit size_t the largest
    // value ends in 1615: 1844674407370955161 followed by 5 still fits exactly, followed by 6 it
    // becomes kMost. Once there, keep stays at kMost whatever digits follow.
    keep = keep > (kMost - digit) / 10 ? kMost : keep * 10 + digit;
  }
  if (keep == 0) throw ToolError(kPruneUsage);
  return keep;
}

void RunBackups(const Arguments& args, Output& out, const BackupsEnvironment& environment) {
  if (args.size() == 1) {
    const std::string root = ResolveRoot(args[0]);
    PrintInventory(out, TakeInventory(root, *environment.disk, environment.record_size_of));
    return;
  }
  // The verb is matched in any ASCII case, so "PRUNE" works; "--apply" below must be written
  // exactly.
  const std::string verb = AsciiLower(args[1]);
  if (verb == "log") {
    const std::string root = ResolveRoot(args[0]);
    // The arguments after the verb are the files to log; "log" alone passes an empty list.
    PrintLog(out, root, Arguments(args.begin() + 2, args.end()), *environment.disk,
             environment.record_size_of);
    return;
  }
  if (verb == "diff") {
    if (args.size() != 3 && args.size() != 4) throw ToolError(kDiffUsage);
    const std::string root = ResolveRoot(args[0]);
    // With a single SET the other side of the comparison is the current snapshot.
    PrintDiff(out, root, args[2], args.size() == 4 ? args[3] : kCurrentSnapshot, *environment.disk,
              environment.record_size_of);
    return;
  }
  if (verb != "prune") throw ToolError(kUsage);
  if (args.size() != 3 && !(args.size() == 4 && args[3] == "--apply")) {
    throw ToolError(kPruneUsage);
  }
  // KEEP is read before ROOT is resolved, so a bad count gives the usage line even when the root
  // is wrong too.
  const std::size_t keep = ParseKeep(args[2]);
  const std::string root = ResolveRoot(args[0]);
  // The check above lets a fourth argument through only as "--apply", so the count alone tells an
  // apply from a plan.
  RunPrune(root, keep, args.size() == 4, out, *environment.disk, environment.record_size_of);
}

}  // namespace

BackupsEnvironment SystemBackupsEnvironment() {
  // The environment borrows the disk and does not own it; a caller may supply another one, which
  // must outlive the run.
  return BackupsEnvironment{&platform::SystemDisk(), RecordSizeOf};
}

int RunBackupsTool(const Arguments& args, Output& out, Output& err,
                   const BackupsEnvironment& environment) {
  // Failures leave RunBackups as exceptions, so the callback itself has no status but 0 to return.
  return RunFrontEnd(BackupsFrontEnd(), args, out, err, [&] {
    RunBackups(args, out, environment);
    return 0;
  });
}

}  // namespace corvane
