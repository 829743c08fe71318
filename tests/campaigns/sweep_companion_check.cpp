/*
 * Holds one sweep run to the rules of the program that made it. CheckSweepRun is the entry: it
 * applies the general run contract, checks the output of the companion programs by their line
 * formats, takes a new snapshot and judges the tree by what the command was allowed to change. The
 * main program's tree goes to CheckTreeAfterRun; for the companions, prune and state applies have
 * rules of their own and other commands may change nothing. An inventory is also compared with the
 * answers of real restore plans, which run on the same installation after the snapshot.
 */
#include "sweep_companion_check.h"

#include <algorithm>
#include <set>

#include "output_lines.h"
#include "platform/tool_error.h"
#include "state/state_document.h"
#include "sweep_check.h"

namespace corvane::campaigns {

namespace {

// Exit statuses are permitted per command, so status 1 can be a finding for one and a failure for
// another.
bool Allows(const SweepCommand& command, int status) {
  return std::find(command.statuses.begin(), command.statuses.end(), status) !=
         command.statuses.end();
}

// Matches exactly four words with the verb in second place. The size is tested before the words
// are read, and the same prune without --apply does not match.
bool IsPruneApply(const SweepCommand& command) {
  return command.program == "corvane-backups" && command.words.size() == 4 &&
         command.words[1] == "prune" && command.words[3] == "--apply";
}

bool AnyLineStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(prefix); });
}

// Ties the exit status to the content: status 1 goes with at least one fact, status 0 with none.
// Two Type. or Field. lines before the Summary therefore need status 1, and a Summary alone needs
// 0. The caller lets no other status through.
void CheckDiffOutput(const std::vector<std::string>& lines, int status, Verdict& verdict) {
  verdict.Require(!lines.empty() && lines.back().starts_with("Summary="),
                  "a diff that does not end with its Summary line");
  std::size_t facts = 0;
  // Leaves out the last line, which is the Summary. Written as i + 1 < size because size - 1 would
  // wrap around for empty output.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const bool fact = lines[i].starts_with("Type.") || lines[i].starts_with("Field.");
    verdict.Require(fact, "a diff line that is no fact: " + lines[i].substr(0, 200));
    facts += fact ? 1 : 0;
  }
  verdict.Require((facts > 0) == (status == 1), "a diff with " + std::to_string(facts) +
                                                    " facts ended with status " +
                                                    std::to_string(status));
}

void CheckQualifyOutput(const std::vector<std::string>& lines, int status, Verdict& verdict) {
  const std::string verdict_text = ValueOf(lines, "Verdict");
  // Status 0 belongs to a verdict that names a single profile; an empty one, "none" and an
  // ambiguous one all need the other status.
  const bool one_profile =
      !verdict_text.empty() && verdict_text != "none" && !verdict_text.starts_with("ambiguous");
  verdict.Require(AnyLineStartsWith(lines, "Verdict="), "a qualification without its Verdict");
  verdict.Require(one_profile == (status == 0),
                  "Verdict=" + verdict_text + " with status " + std::to_string(status));
}

void CheckPreviewOutput(const std::vector<std::string>& lines, Verdict& verdict) {
  // Empty output gives an empty action, which fails the next check without a call to front() on an
  // empty list.
  const std::string action = lines.empty() ? "" : lines.front();
  verdict.Require(action == "Action=Plan" || action == "Action=Unchanged",
                  "a preview that begins with " + action.substr(0, 200));
  verdict.Require(!lines.empty() && lines.back().starts_with("ChangedFields="),
                  "a preview that does not end with ChangedFields");
  if (action == "Action=Plan") {
    verdict.Require(AnyLineStartsWith(lines, "RequiresStopped=true"),
                    "a preview of a plan without RequiresStopped=true");
    // What the apply would meet follows the plan's own lines at once.
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "RequiresStopped=true") ++at;
    verdict.Require(at + 1 < lines.size() && lines[at + 1].starts_with("Target="),
                    "a preview of a plan whose Target= does not follow RequiresStopped=true");
  } else if (action == "Action=Unchanged") {
    verdict.Require(lines.back() == "ChangedFields=0", "an unchanged preview that changes fields");
  }
}

// Every line of a log is of a step or a gap; a step opens with its four
// header lines and ends with the change's ChangedFields=, Unchanged=true or
// Problem=.
void CheckLogOutput(const std::vector<std::string>& lines, Verdict& verdict) {
  static const char* const kHeader[] = {"From=", "To=", "Created=", "Target="};
  // Works as a small state machine: empty means between steps, where a gap or a new step may come;
  // otherwise every line has to carry this prefix until a closing line empties it again. A log
  // without lines passes.
  std::string step;  // "Step.N." of the step at hand
  std::size_t header = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("Gap.")) {
      verdict.Require(step.empty(), "a gap inside a step: " + line.substr(0, 200));
      continue;
    }
    verdict.Require(line.starts_with("Step."),
                    "a log line of neither a step nor a gap: " + line.substr(0, 200));
    if (step.empty()) {
      // The search starts behind the 5 characters of "Step.", so it finds the dot after the
      // number: Step.12.From=x gives the prefix "Step.12.". Without a second dot the whole line
      // becomes the prefix.
      const std::size_t dot = line.find('.', 5);
      step = line.substr(0, dot == std::string::npos ? line.size() : dot + 1);
      header = 0;
    }
    verdict.Require(line.starts_with(step),
                    "a step's line without its number: " + line.substr(0, 200));
    // substr throws when its start lies beyond the end, and a faulty line can be shorter than the
    // prefix; the minimum turns that case into an empty rest.
    const std::string rest = line.substr(std::min(step.size(), line.size()));
    // The first four lines of a step are matched by position. The count rises even after a
    // mismatch, so one wrong header does not shift the checks of those after it.
    if (header < 4) {
      verdict.Require(rest.starts_with(kHeader[header]),
                      "a step header out of order: " + line.substr(0, 200));
      ++header;
      continue;
    }
    if (rest.starts_with("ChangedFields=") || rest == "Unchanged=true" ||
        rest.starts_with("Problem=")) {
      // The next line that is not a gap then opens a new step and sets its own prefix.
      step.clear();
    }
  }
  // A log cut off in the middle still has a step open here.
  verdict.Require(step.empty(), "a log whose last step is not complete");
}

void CheckDiffOfSnapshots(const std::vector<std::string>& lines, Verdict& verdict) {
  // The size is tested first, so the five indexed lines exist, and back() below is reached only
  // when the header is right.
  const bool header = lines.size() >= 8 && lines[0].starts_with("From=") &&
                      lines[1].starts_with("To=") && lines[2].starts_with("Created=") &&
                      lines[3].starts_with("Target=") && lines[4].starts_with("RecordsBefore=");
  verdict.Require(header && lines.back().starts_with("ChangedFields="),
                  "a diff of snapshots without its header or its ChangedFields");
}

// The verb is the second word here, and a command with a single word is the inventory. Whatever is
// neither log, diff nor inventory is held to the rules of a prune.
void CheckBackupsOutput(const SweepCommand& command, const std::vector<std::string>& lines,
                        Verdict& verdict) {
  const std::string verb = command.words.size() > 1 ? command.words[1] : "";
  if (verb == "log") {
    CheckLogOutput(lines, verdict);
    return;
  }
  if (verb == "diff") {
    CheckDiffOfSnapshots(lines, verdict);
    return;
  }
  if (command.words.size() == 1) {
    verdict.Require(lines.size() >= 3 && lines[lines.size() - 3].starts_with("Sets=") &&
                        lines[lines.size() - 2].starts_with("Verified=") &&
                        lines.back().starts_with("Bytes="),
                    "an inventory that does not end with its totals");
    return;
  }
  // A plan and an apply differ in both their first and last lines, so a plan that claims to have
  // applied something fails, and so does the reverse.
  const bool apply = IsPruneApply(command);
  const std::string action = apply ? "Action=Applied" : "Action=Plan";
  const std::string bytes = apply ? "RemovedBytes=" : "RemoveBytes=";
  // Nothing to prune is reported as this one line, without a list or a total.
  const bool unchanged = lines.size() == 1 && lines.front() == "Action=Unchanged";
  const bool listed =
      lines.size() >= 3 && lines.front() == action && lines.back().starts_with(bytes);
  verdict.Require(unchanged || listed, "a prune whose output is neither " + action +
                                           " with its list nor Action=Unchanged");
}

// Declared ahead because CheckStateApplyTree uses it before its definition further down.
bool IsCommitFileName(const std::string& path);

// Looks at the last word only, since the number of words before --apply is not fixed here.
bool IsStateApply(const SweepCommand& command) {
  return command.program == "corvane-state" && !command.words.empty() &&
         command.words.back() == "--apply";
}

// An export is a document that parses back; a plan begins with its action
// and a changing one ends with RequiresStopped=true; an apply names its
// transaction and a backup and digest for each file.
void CheckStateOutput(const SweepCommand& command, const ChildResult& result,
                      const std::vector<std::string>& lines, Verdict& verdict) {
  // For this program the verb is the first word, so the command needs at least one.
  if (command.words.front() == "export") {
    try {
      // The parsed document is not used; what counts is whether a ToolError is thrown. Other
      // exceptions leave this function and reach the caller.
      ParseStateDocument("export", lines);
    } catch (const ToolError& error) {
      verdict.Problem(std::string("an export that does not parse back: ") + error.what());
    }
    return;
  }
  const std::string action = lines.empty() ? "" : lines.front();
  // Action=Applied is accepted only with --apply. Printed by a plain plan, it falls through to the
  // check below and is reported.
  if (IsStateApply(command) && action == "Action=Applied") {
    // The least possible report has four lines, from the action and the transaction to the closing
    // digest.
    verdict.Require(lines.size() >= 4 && lines[1].starts_with("Transaction=") &&
                        lines.back().starts_with("DataSHA256."),
                    "an applied document without its transaction and digests");
    return;
  }
  verdict.Require(action == "Action=Plan" || action == "Action=Unchanged",
                  "a state plan that begins with " + action.substr(0, 200));
  if (action == "Action=Plan") {
    verdict.Require(lines.back() == "RequiresStopped=true",
                    "a state plan that does not end with RequiresStopped=true");
  }
  (void)result;
}

// Chooses the output check by program and, for corvane-layout, by its first word. A layout command
// with another verb gets no check beyond the run contract. The real status has to be passed in,
// because the diff and qualify checks depend on it.
void CheckCompanionOutput(const SweepCommand& command, const ChildResult& result,
                          Verdict& verdict) {
  // Other ends are the run contract's to report.
  if (!result.exited || !(result.status == 0 || (result.status == 1 && Allows(command, 1)))) {
    return;
  }
  // From here on the status is 0, or 1 where the command permits it.
  const std::vector<std::string> lines = SplitLines(result.out);
  const std::string verb = command.words.empty() ? "" : command.words.front();
  if (command.program == "corvane-layout" && verb == "--diff") {
    CheckDiffOutput(lines, result.status, verdict);
  } else if (command.program == "corvane-layout" && verb == "--qualify") {
    CheckQualifyOutput(lines, result.status, verdict);
  } else if (command.program == "corvane-preview") {
    CheckPreviewOutput(lines, verdict);
  } else if (command.program == "corvane-backups") {
    CheckBackupsOutput(command, lines, verdict);
  } else if (command.program == "corvane-state") {
    CheckStateOutput(command, result, lines, verdict);
  }
}

// What a corvane-state apply may change: a refused one nothing but the
// empty lock file and, when a commit step refused late, backup sets; an
// applied one also DAT files (replaced, never added or removed).
void CheckStateApplyTree(const std::vector<std::string>& differences, const ChildResult& result,
                         Verdict& verdict) {
  const bool applied =
      result.exited && result.status == 0 && SplitLines(result.out).front() == "Action=Applied";
  // Each difference has to match one of the permitted kinds, so a transaction record left behind,
  // a removed file or a new DAT file is a problem even after a successful apply.
  for (const std::string& difference : differences) {
    const std::string path = difference.substr(difference.find(' ') + 1);
    const bool lock = difference == "added .corvane.lock";
    // Only files added directly below backups/ under a commit's naming pass. An older backup that
    // was changed or removed does not.
    const bool set = difference.starts_with("added backups/") && IsCommitFileName(path);
    // Replacement is permitted only to a run that reported Action=Applied; after a refusal any
    // changed DAT file is a problem.
    const bool replaced = applied && difference.starts_with("changed ") && path.ends_with(".dat");
    verdict.Require(lock || set || replaced || (applied && difference == "added backups"),
                    "corvane-state " + std::string(applied ? "applied" : "refused") +
                        " and changed the installation: " + difference);
  }
}

// The inventory's verdict on every set it lists is restore's own: for each
// set, `corvane restore ROOT N.Path` (the plan) succeeds exactly when the set
// is verified, says Action=Unchanged exactly when it is current, and refuses
// with exactly the N.Problem= message otherwise; restore refuses every copy
// the inventory calls incomplete.
void CheckInventoryAgainstRestore(const std::vector<std::string>& lines, const std::string& root,
                                  const ProgramTarget& target, Verdict& verdict, Tally& tally) {
  // Runs restore without --apply, so it only plans. CheckSweepRun compares the tree afterwards to
  // confirm that these plans changed nothing.
  const auto restore = [&](const std::string& copy) {
    return target.Run(target.Command("corvane", target.ForProgram({"restore", root, copy})), tally);
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t dot = lines[i].find(".Path=");
    if (dot != std::string::npos && i + 5 < lines.size()) {
      // For 2.Path=X the dot is at 1, so n is "2" and the path starts at 1 + 6 = 7, after
      // ".Path=".
      const std::string n = lines[i].substr(0, dot);
      const std::string copy = target.FromProgram(lines[i].substr(dot + 6));
      const ChildResult plan = restore(copy);
      const std::string verified = lines[i + 4];
      const std::string outcome = lines[i + 5];
      if (verified == n + ".Verified=true") {
        // The comparison below works both ways: restore has to say Unchanged for a current set and
        // must not say it for a verified one that is not current.
        const bool unchanged = plan.out == "Action=Unchanged\r\n";
        verdict.Require(
            plan.exited && plan.status == 0 && unchanged == (outcome == n + ".Current=true"),
            "the inventory verifies " + copy + ", restore answers " + DescribeEnd(plan) + " " +
                plan.err);
      } else {
        // Everything after the first equals sign is the message, so one that contains further
        // equals signs stays whole for the exact comparison below.
        const std::string problem = outcome.substr(outcome.find('=') + 1);
        verdict.Require(
            plan.exited && plan.status == 2 && plan.err == "corvane: " + problem + "\r\n",
            "the inventory refuses " + copy + " with \"" + problem + "\", restore answers " +
                DescribeEnd(plan) + " " + plan.err);
      }
      tally.Count("companion outcomes", "inventory set checked against restore");
    } else if (lines[i].starts_with("Incomplete.") && lines[i].ends_with(".dat")) {
      // The listed path is relative to the root and may be printed with backslashes, so it is
      // brought to forward slashes before the root is put in front. Only lines that end in .dat
      // come here; a sidecar left without its copy is not tried.
      std::string relative = lines[i].substr(lines[i].find('=') + 1);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const ChildResult plan = restore(root + "/" + relative);
      verdict.Require(plan.exited && plan.status == 2,
                      "restore accepts the incomplete " + relative + ": " + plan.out);
    }
  }
}

// A file a prune may remove: a backup set's by the commit's naming, or a
// commit's temporary file in the root.
bool IsCommitFileName(const std::string& path) {
  // A name below backups/ may not contain another slash: backups/corvane-1.dat.sha256 matches,
  // backups/old/corvane-1.dat does not. CheckStateApplyTree uses the same rule for the sets an
  // apply may add.
  if (path.starts_with("backups/")) {
    const std::string name = path.substr(8);
    return name.find('/') == std::string::npos && name.starts_with("corvane-") &&
           (name.ends_with(".dat") || name.ends_with(".dat.sha256") ||
            name.ends_with(".dat.target"));
  }
  // Temporary files count in the root only, so .corvane-1.new matches and data/.corvane-1.new does
  // not.
  return path.find('/') == std::string::npos && path.starts_with(".corvane-") &&
         path.ends_with(".new");
}

// Returns how many files the prune removed.
std::size_t CheckPruneTree(const std::vector<std::string>& differences, const ChildResult& result,
                           const TreeSnapshot& after, Verdict& verdict) {
  const std::vector<std::string> lines = SplitLines(result.out);
  const bool applied =
      result.exited && result.status == 0 && !lines.empty() && lines.front() == "Action=Applied";
  std::set<std::string> listed;
  // Takes the lines between the action and the closing total. With `applied` false the list stays
  // empty, so any file removed by a plan, a refusal or an unchanged prune shows up as a mismatch
  // below.
  for (std::size_t i = 1; applied && i + 1 < lines.size(); ++i) {
    std::string path = lines[i].substr(lines[i].find('=') + 1);
    // Snapshot paths use forward slashes, and the two sets can only be equal if the printed paths
    // do as well.
    std::replace(path.begin(), path.end(), '\\', '/');
    listed.insert(path);
  }
  std::set<std::string> removed;
  for (const std::string& difference : differences) {
    const std::string path = difference.substr(difference.find(' ') + 1);
    // The writer lock may appear, as it does for the other commits, but only as an empty regular
    // file.
    if (difference == "added .corvane.lock") {
      verdict.Require(after.at(path).kind == 'f' && after.at(path).size == 0,
                      "the prune left a writer-lock file that is not empty");
    } else if (difference.starts_with("removed ") && IsCommitFileName(path)) {
      removed.insert(path);
    } else {
      verdict.Problem("the prune made a change other than a removal of a commit's file: " +
                      difference);
    }
  }
  // Comparing the sets catches both directions: a file removed without being listed, and one
  // listed but still there.
  verdict.Require(removed == listed, "the prune removed " + std::to_string(removed.size()) +
                                         " files and its output lists " +
                                         std::to_string(listed.size()));
  return removed.size();
}

}  // namespace

// Returns whether the tree changed, on which the campaign decides to build a fresh damaged
// installation for the next command. The `before` snapshot has to be of the same root, taken just
// before the run.
bool CheckSweepRun(const SweepCommand& command, const std::string& root, const TreeSnapshot& before,
                   const ChildResult& result, const ProgramTarget& target, Verdict& verdict,
                   Tally& tally) {
  const bool difference = result.exited && !result.timed_out && result.status == 1;
  if (difference && Allows(command, 1)) {
    // Status 1 is a finding, not a failure: the contract of a success holds.
    ChildResult as_success = result;
    // The contract accepts only 0 and 2, so a copy with status 0 is checked in place of the real
    // result: standard error must then be empty, as for a success.
    as_success.status = 0;
    CheckRunContract(as_success, command.program, verdict, tally);
    tally.Count("companion outcomes", command.program + " " + command.words.front() + " status 1");
  } else {
    CheckRunContract(result, command.program, verdict, tally);
  }
  // Gets the original result, since the output checks need to tell status 1 from 0.
  if (command.program != "corvane") CheckCompanionOutput(command, result, verdict);

  // Taken before the restore plans run, so that their effects cannot be mistaken for those of the
  // command itself.
  const TreeSnapshot after = SnapshotTree(root);
  if (command.program == "corvane") {
    return CheckTreeAfterRun(root, before, after, result, target, verdict, tally);
  }
  const std::vector<std::string> differences = TreeDifferences(before, after);
  // A single word is the inventory. It is compared with restore only after a success, because a
  // refused one has no list to compare.
  if (command.program == "corvane-backups" && command.words.size() == 1 && result.exited &&
      result.status == 0) {
    CheckInventoryAgainstRestore(SplitLines(result.out), root, target, verdict, tally);
    // Measured from `after`, not `before`, so that only changes made by the restore plans are
    // reported here.
    for (const std::string& change : TreeDifferences(after, SnapshotTree(root))) {
      verdict.Problem("a restore plan changed the installation: " + change);
    }
  }
  if (IsPruneApply(command)) {
    if (CheckPruneTree(differences, result, after, verdict) > 0) {
      tally.Count("companion outcomes", "prune --apply removed files");
    }
  } else if (IsStateApply(command)) {
    CheckStateApplyTree(differences, result, verdict);
  } else {
    // Whatever is left only reads or plans, so even a new lock file counts as a problem.
    for (const std::string& change : differences) {
      verdict.Problem(command.program + " changed the installation: " + change);
    }
  }
  return !differences.empty();
}

}  // namespace corvane::campaigns
