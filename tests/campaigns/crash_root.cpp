/*
 * Puts an installation through killed commits and checks, by the bytes on disk, that the programs
 * can go on from what is left. Trial drives the rest: it snapshots the tree, has RunKilled start
 * and end the command, compares the target with its old and new bytes, then runs the next command,
 * a restore and a prune on the same root. One root can serve many trials, so Became has to record
 * the target's states as they come: CheckChanges judges backup copies by history_, CheckPrune by
 * the order in states_. Failed expectations gather in a Verdict, statistics in the Tally.
 */
#include "crash_root.h"

#include <signal.h>

#include <filesystem>
#include <thread>

#include "backup_sets.h"
#include "expected_edits.h"
#include "hash/sha256.h"
#include "output_lines.h"
#include "platform/ascii.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

namespace {

// The size test must come first, because std::equal reads part.size() bytes from `whole`. An empty
// part is a prefix of anything, so a file that was created but not yet written passes.
bool IsPrefixOf(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return whole.starts_with(part);
}

// The copy name a backup file belongs to: its own name without a sidecar suffix.
std::string SetNameOf(std::string name) {
  // "corvane-STEM-ID.dat.sha256" and "corvane-STEM-ID.dat.target" both come out as
  // "corvane-STEM-ID.dat", so the files of one set meet under one name.
  for (const std::string sidecar : {".sha256", ".target"}) {
    if (name.ends_with(sidecar)) name.resize(name.size() - sidecar.size());
  }
  return name;
}

// The refusal `restore` owes an incomplete set, by what the kill left of it:
// a digest sidecar shorter than a digest fails the checksum, an empty target
// sidecar names no target. Empty where any one error line will do (a copy
// without its digest sidecar, a set of another file without its target
// sidecar, which would restore velkor.dat).
std::string RefusalOfIncomplete(const BackupSet& set) {
  if (!set.copy || !set.digest_sidecar) return "";
  // A SHA-256 digest is 64 hexadecimal characters. This test comes before that of the target
  // sidecar, so a set with both sidecars cut short is expected to fail on its checksum.
  if (set.digest_sidecar->size() < 64) return "Backup checksum verification failed.";
  if (set.target_sidecar && TrimBlanksAndControls(*set.target_sidecar).empty()) {
    return "Invalid relative backup target.";
  }
  return "";
}

}  // namespace

// Kills the whole process group after `delay` and puts the members that were alive just before
// into `killed`, joined by " + ". A command that ended within the delay comes back with `exited`
// set, which is how the callers tell a late kill.
ChildResult KillAfterDelay(const std::vector<std::string>& command, std::chrono::microseconds delay,
                           Verdict& verdict, std::string& killed) {
  ChildProcess child(command);
  std::this_thread::sleep_for(delay);
  killed.clear();
  // The members must be listed before the kill, as afterwards there is nothing left to name.
  for (const std::string& member : child.LivingGroupMembers()) {
    killed += (killed.empty() ? "" : " + ") + member;
  }
  child.Kill();
  // Every process of the run must be gone by itself, before Finish would
  // kill the group once more.
  std::vector<std::string> alive = child.LivingGroupMembers();
  // Waits at most 200 times 5 ms, about one second, and stops as soon as the group is empty.
  for (int wait = 0; wait < 200 && !alive.empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    alive = child.LivingGroupMembers();
  }
  for (const std::string& member : alive) verdict.Problem("survived its SIGKILL: " + member);
  return child.Finish(std::chrono::seconds(60));
}

// Starts from the campaign's data files, with a managed event in them or without. root_ is
// canonical, free of symbolic links, because it is compared with paths that other programs report.
// The last step enters the starting bytes as the first known state; without it the first backup
// would count as bytes the target never held.
CrashRoot::CrashRoot(const EditCase& edit, const ProgramTarget& target, bool managed_event)
    : edit_(edit), target_(target) {
  target_.AdaptDataPath(install_);
  WriteCampaignDats(install_, managed_event);
  root_ = fs::canonical(install_.Root()).string();
  Became(Target());
}

// Has to be called after each step that may have changed the target. Repeats in a row are dropped
// from states_ but a return to an older state is kept: the bytes A, B, B, A give states_ A, B, A
// and history_ with A and B.
void CrashRoot::Became(const Bytes& bytes) {
  const std::string digest = Sha256Hex(bytes);
  history_.insert(digest);
  if (states_.empty() || states_.back() != digest) states_.push_back(digest);
}

// Prunes down to one backup and requires that a verified copy of the target's newest earlier state
// is still there. The current state does not count as earlier, even where it was also held before:
// with states_ A, B, A the copy that must survive is B.
void CrashRoot::CheckPrune(Verdict& verdict, Tally& tally) {
  const std::string current = Sha256Hex(Target());
  std::string earlier;  // the newest earlier state that differs from the current one
  for (auto state = states_.rbegin(); state != states_.rend() && earlier.empty(); ++state) {
    if (*state != current) earlier = *state;
  }
  const ChildResult prune = target_.Run(
      target_.Command("corvane-backups", target_.ForProgram({root_, "prune", "1", "--apply"})),
      tally);
  verdict.Require(prune.exited && prune.status == 0 && prune.out.starts_with("Action="),
                  "prune 1 --apply failed: " + DescribeEnd(prune) + " " + prune.err);
  const ChildResult inventory =
      target_.Run(target_.Command("corvane-backups", target_.ForProgram({root_})), tally);
  const std::vector<std::string> lines = SplitLines(inventory.out);
  verdict.Require(inventory.exited && inventory.status == 0 && !lines.empty(),
                  "the inventory after the prune failed: " + inventory.err);
  // With no earlier state there is nothing to keep, so the check passes from the start.
  bool kept = earlier.empty();
  for (std::size_t i = 0; i + 5 < lines.size(); ++i) {
    // N.Backup=, N.Path=, N.Target=, N.Created=, N.Bytes=, N.Verified=
    const std::size_t dot = lines[i].find(".Path=");
    // With Path at index i, Target is at i + 1 and Verified at i + 4; the loop's bound keeps both
    // inside the list.
    if (dot == std::string::npos) continue;
    const std::string n = lines[i].substr(0, dot);
    if (lines[i + 1] != n + ".Target=" + target_.Relative(edit_.target) ||
        lines[i + 4] != n + ".Verified=true") {
      continue;
    }
    // The path starts after the six characters of ".Path=". The copy is hashed here again, so the
    // check does not rest on the inventory's word alone.
    const std::string copy = target_.FromProgram(lines[i].substr(dot + 6));
    kept = kept || Sha256Hex(testing::ReadFileBytesForTest(copy)) == earlier;
  }
  verdict.Require(kept, "prune 1 --apply removed the newest earlier state of the target");
  // The prune must also clear away what killed commits left, so the inventory may not list an
  // incomplete or stale entry any more.
  for (const std::string& line : lines) {
    verdict.Require(!line.starts_with("Incomplete.") && !line.starts_with("Stale."),
                    "prune 1 --apply left " + line);
  }
  tally.Count(edit_.name + " prune after the trial",
              earlier.empty() ? "no earlier state" : "the newest earlier state kept");
}

Bytes CrashRoot::Target() const {
  return testing::ReadFileBytesForTest((fs::path(root_) / edit_.target).string());
}

// Snapshots the directory that holds root_, less root_ itself, so that Trial can find writes that
// went astray. The slash in the second test matters: for a root named "r" it drops "r/backups" but
// keeps a neighbour named "r2".
TreeSnapshot CrashRoot::BesideRoot() const {
  const fs::path root(root_);
  TreeSnapshot beside = SnapshotTree(root.parent_path().string());
  const std::string name = root.filename().string();
  std::erase_if(beside, [&](const auto& entry) {
    return entry.first == name || entry.first.starts_with(name + "/");
  });
  return beside;
}

std::vector<std::string> CrashRoot::Command(const Arguments& args) const {
  return target_.Command("corvane", target_.ForProgram(args));
}

// Ends the command in one of two ways: with no system call named in the plan by a kill after
// plan.delay, else by strace, which sends SIGKILL at the chosen occurrence of that call. `site`
// receives where the run was stopped, for the statistics. The caller must still look at `exited`,
// since either kind of kill can miss a run that ends first.
ChildResult CrashRoot::RunKilled(const KillPlan& plan, const Arguments& args, std::string& site,
                                 Verdict& verdict, Tally& tally) {
  if (plan.point.name.empty()) {
    std::string killed;
    ChildResult result = KillAfterDelay(Command(args), plan.delay, verdict, killed);
    site = result.exited ? "none: ran to its end before the kill" : "a random moment";
    if (!result.exited) tally.Count(edit_.name + " processes killed", killed);
    return result;
  }
  const std::string trace = scratch_.File("trace.txt");
  // No seccomp filter here: strace 6.1 does not inject through one.
  std::vector<std::string> command{
      plan.strace,
      "-q",
      "-y",
      "-o",
      trace,
      "-e",
      "trace=" + plan.point.name,
      "-e",
      "inject=" + plan.point.name + ":signal=KILL:when=" + std::to_string(plan.point.ordinal)};
  // The program's own command line follows strace's options. For a call X with ordinal 2 the
  // injection reads "inject=X:signal=KILL:when=2", which lets the first X pass and kills at the
  // second.
  const std::vector<std::string> program = Command(args);
  command.insert(command.end(), program.begin(), program.end());
  // strace ends itself with the signal that ended the traced program, so a hit shows here as a
  // death by SIGKILL, just as a direct kill does.
  ChildResult result = RunChildProcess(command, std::chrono::seconds(60));
  const std::vector<TracedCall> calls = ParseTrace(testing::ReadFileTextForTest(trace));
  if (result.exited || calls.empty()) {
    site = "none: ran to its end";
  } else {
    // The trace holds calls of the chosen name alone, so its last entry is the one the kill fell
    // on.
    site = calls.back().name + " " + ClassifyPath(calls.back().path, root_, edit_.target);
  }
  return result;
}

// Handles a kill that left no target at all; with the target in place it returns at once. It
// checks that the old bytes survive in a complete new backup set and lets the program's own
// restore bring them back. If that fails the target stays absent, and Trial ends the campaign on
// this root.
void CrashRoot::PutBackAbsentTarget(const TreeSnapshot& before, const Bytes& old_bytes,
                                    Verdict& verdict, Tally& tally) {
  const fs::path target = fs::path(root_) / edit_.target;
  if (fs::exists(target)) return;
  tally.Count(kAbsentTargetTrials, edit_.name);
  // What wine set aside and left: empty while only its name was reserved,
  // else the old bytes. Debris once the target is back, which an operator
  // removes.
  std::vector<fs::path> aside;
  bool old_aside = false;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    const std::string relative = fs::relative(entry.path(), root_).string();
    // Files that were there before the trial are passed over, since they may hold the bytes of an
    // older state and would be judged against the wrong ones.
    if (!IsWineAside(relative, edit_.target) || before.contains(relative)) continue;
    const Bytes bytes = testing::ReadFileBytesForTest(entry.path().string());
    verdict.Require(bytes.empty() || bytes == old_bytes,
                    "wine's set-aside file " + relative + " holds other bytes than the old ones");
    old_aside = old_aside || bytes == old_bytes;
    aside.push_back(entry.path());
  }
  // The way back is the program's: restore of the newest set of the target,
  // the one the killed commit wrote to its end before its replacement.
  std::string newest;
  // Equal bytes are not enough: a set from an earlier trial may hold them too. A set whose target
  // sidecar is already in `before` is therefore left out, and the one found must come from the
  // killed commit.
  for (const BackupSet& set : ListBackupSets(root_)) {
    if (set.Complete() && *set.copy == old_bytes &&
        !before.contains("backups/" + set.name + ".target")) {
      newest = set.copy_path;
    }
  }
  verdict.Require(!newest.empty(),
                  "the target is gone without a complete backup set of its old bytes");
  tally.Count(edit_.name + " wine's ReplaceFileW",
              std::string("killed inside it: target absent, old bytes in the newest set") +
                  (old_aside ? " and in rfNNNN.tmp" : " only") + ", put back by restore");
  if (newest.empty()) return;
  const ChildResult restore = target_.Run(Command({"restore", root_, newest, "--apply"}), tally);
  // There was no target to back up, so the restore must report an empty Backup line.
  verdict.Require(restore.exited && restore.status == 0 &&
                      restore.out.starts_with("Action=Applied\r\n") &&
                      restore.out.find("\r\nBackup=\r\n") != std::string::npos,
                  "restore onto the absent target failed: " + DescribeEnd(restore) + " " +
                      restore.out + restore.err);
  if (!fs::exists(target)) return;
  verdict.Require(Target() == old_bytes,
                  "restore onto the absent target did not bring back the old bytes");
  // Removed last, once the target is back: until then a set-aside file may hold another copy of
  // the old bytes.
  for (const fs::path& path : aside) fs::remove(path);
}

// Lets wine's server finish the dead program's requests before the tree is judged. The caller must
// take `at_death` before this call, or the late changes could not be told apart.
TreeSnapshot CrashRoot::Settled(const TreeSnapshot& at_death, Tally& tally) {
  // The server answers one request at a time: once a new program has been
  // started and has ended, the dead one's requests are done with.
  target_.Run(target_.Command("corvane", {"--help"}), tally);
  TreeSnapshot settled = SnapshotTree(root_);
  const std::vector<std::string> changes = TreeDifferences(at_death, settled);
  // Late changes are counted, by the first of them, and are no problem in themselves; CheckChanges
  // judges the settled tree afterwards.
  tally.Count(edit_.name + " wine server after the kill",
              changes.empty() ? "changed nothing" : "changed " + WithoutRunNames(changes.front()));
  return settled;
}

// Compares the tree with `before` against a list of permitted changes; a change that is not on it
// is a problem. Partial files are permitted if `killed` is set, and then must be the beginning of
// what the commit would have written. The copy paths of the new sets, complete or not, are
// appended to `new_sets`.
void CrashRoot::CheckChanges(const TreeSnapshot& before, const Bytes& old_bytes,
                             const Bytes& new_bytes, bool killed, Verdict& verdict,
                             std::vector<std::string>& new_sets) {
  const TreeSnapshot after = SnapshotTree(root_);
  // A std::set, because the up to three files of a backup set arrive as separate differences but
  // are to be checked once.
  std::set<std::string> sets;
  for (const std::string& difference : TreeDifferences(before, after)) {
    // A difference is a word, a blank and the path, so "added backups" gives the path "backups".
    // Cutting at the first blank leaves blanks within a path alone.
    const std::string path = difference.substr(difference.find(' ') + 1);
    const bool added = difference.starts_with("added ");
    if (difference == "changed " + edit_.target) {
      // Its bytes are checked apart; whoever could read it still can. On
      // Windows that is the access list ReplaceFileW keeps, which wine does
      // not model: under wine the target takes the temporary file's bits.
      verdict.Require(target_.Windows() || after.at(path).mode == before.at(path).mode,
                      "the replaced target lost its permission bits");
      continue;
    }
    if (added && path == ".corvane.lock") {
      verdict.Require(after.at(path).kind == 'f' && after.at(path).size == 0,
                      "the writer lock file is not an empty file");
    } else if (added && path == "backups") {
      verdict.Require(after.at(path).kind == 'd', "backups is not a directory");
    } else if (added && path.starts_with("backups/") && path.find('/', 8) == std::string::npos) {
      // "backups/" is eight characters long: the search for a slash from there keeps out files in
      // deeper directories, and the rest is the file name.
      sets.insert(SetNameOf(path.substr(8)));
    } else if (added && target_.Windows() && IsWineAside(path, edit_.target)) {
      verdict.Require(killed, "wine's set-aside file stayed after a run that was not killed");
      // Empty while it is only the name wine reserved, before the move.
      const Bytes aside = testing::ReadFileBytesForTest((fs::path(root_) / path).string());
      verdict.Require(aside.empty() || aside == old_bytes,
                      "wine's set-aside file " + path + " holds other bytes than the old ones");
    } else if (added && path.starts_with(".corvane-") && path.ends_with(".new")) {
      verdict.Require(killed,
                      "a temporary file stayed behind after a run that was not killed: " + path);
      const Bytes left = testing::ReadFileBytesForTest((fs::path(root_) / path).string());
      // An interrupted write leaves the first part of the new bytes, possibly none. Other contents
      // would mean that the commit was preparing something else than the requested change.
      verdict.Require(IsPrefixOf(left, new_bytes),
                      "the temporary file " + path + " holds other bytes than the new ones");
    } else {
      verdict.Problem("unexpected change: " + difference);
    }
  }
  // The set is read under its copy's name even if that copy is missing, so a sidecar standing
  // alone is examined too.
  for (const std::string& name : sets) {
    const BackupSet set = ReadBackupSet((fs::path(root_) / "backups" / name).string());
    new_sets.push_back(set.copy_path);
    if (set.Complete()) {
      for (const std::string& problem :
           CheckBackupSet(set, StemOf(edit_.target), target_.Relative(edit_.target))) {
        verdict.Problem(problem);
      }
      // This holds only while the new bytes are not yet in history_, so callers run CheckChanges
      // before Became; otherwise a backup made of the new bytes instead of the old would pass.
      verdict.Require(history_.contains(Sha256Hex(*set.copy)),
                      "backup " + name + " holds bytes the target never held");
      continue;
    }
    verdict.Require(killed, "an incomplete backup set after a run that was not killed: " + name);
    if (set.copy) {
      verdict.Require(IsPrefixOf(*set.copy, old_bytes),
                      "the partial backup copy " + name + " is not a prefix of the old bytes");
    }
    // Whatever length the sidecar reached, it must agree with the full line: the digest of the old
    // bytes, two blanks, the copy's name and CR LF. A sidecar cut after ten characters is compared
    // with the first ten of that line.
    if (set.copy && set.digest_sidecar) {
      verdict.Require(IsPrefixOf(*set.digest_sidecar, Sha256Hex(old_bytes) + "  " + name + "\r\n"),
                      "the partial digest sidecar of " + name + " is wrong");
    }
    if (set.target_sidecar) {
      verdict.Require(IsPrefixOf(*set.target_sidecar, target_.Relative(edit_.target) + "\r\n"),
                      "the partial target sidecar of " + name + " is wrong");
    }
  }
}

// Runs a command that must succeed and take the target from `before` to `after`, checks its
// report, the bytes and the tree, and returns the path of the backup it reported, empty if it
// named none. `prefix` goes in front of the command line; CountingRun uses it to put strace there.
std::string CrashRoot::RunApplied(const Arguments& args, const Bytes& before, const Bytes& after,
                                  const std::vector<std::string>& prefix, const std::string& what,
                                  Verdict& verdict, Tally& tally) {
  const TreeSnapshot snapshot = SnapshotTree(root_);
  std::vector<std::string> command = prefix;
  const std::vector<std::string> program = Command(args);
  command.insert(command.end(), program.begin(), program.end());
  const auto start = std::chrono::steady_clock::now();
  const ChildResult result = target_.Run(command, tally);
  // A run under strace is much slower and would spoil the measure, so only plain runs are timed.
  if (prefix.empty()) {
    typical_run_ = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
  }
  const std::vector<std::string> lines = SplitLines(result.out);
  const std::string backup = target_.FromProgram(ValueOf(lines, "Backup"));
  verdict.Require(result.exited && result.status == 0 && result.err.empty(),
                  what + " failed: " + DescribeEnd(result) + ", " + result.err);
  verdict.Require(!lines.empty() && lines.front() == "Action=Applied",
                  what + " did not apply: " + result.out);
  verdict.Require(!lines.empty() && lines.back().ends_with("SHA256=" + Sha256Hex(after)),
                  what + " reported another digest than that of the new bytes");
  verdict.Require(Target() == after, what + " left other bytes than the requested change");
  std::vector<std::string> new_sets;
  CheckChanges(snapshot, before, after, false, verdict, new_sets);
  // The paths are compared as text: the reported one, after FromProgram, must be spelled as
  // CheckChanges builds it from root_.
  verdict.Require(new_sets.size() == 1 && new_sets.front() == backup,
                  what + " did not leave exactly the backup set it reported");
  // A missing Backup line has already failed the check above; there is no set to read then.
  if (!backup.empty()) {
    const BackupSet set = ReadBackupSet(backup);
    verdict.Require(set.copy && *set.copy == before,
                    what + ": the backup copy is not the state it replaced");
  }
  Became(after);
  return backup;
}

// Restores a complete set and expects one of two results: a full commit with a backup of its own,
// or "Action=Unchanged" and an untouched tree if the copy equals the current bytes. Trial reaches
// the second case when an incomplete velkor.dat set has just brought back the bytes that the next
// command's backup also holds.
void CrashRoot::Restore(const std::string& copy_path, Verdict& verdict, Tally& tally) {
  const Bytes current = Target();
  const BackupSet set = ReadBackupSet(copy_path);
  if (!set.copy) {
    verdict.Problem("the backup copy " + copy_path + " is gone");
    return;
  }
  const Arguments args{"restore", root_, copy_path, "--apply"};
  if (*set.copy == current) {
    const TreeSnapshot snapshot = SnapshotTree(root_);
    const ChildResult result = target_.Run(Command(args), tally);
    verdict.Require(
        result.exited && result.status == 0 && result.out == "Action=Unchanged\r\n",
        "restore of the current bytes: " + DescribeEnd(result) + " " + result.out + result.err);
    verdict.Require(TreeDifferences(snapshot, SnapshotTree(root_)).empty(),
                    "restore of the current bytes changed the installation");
    return;
  }
  RunApplied(args, current, *set.copy, {}, "restore of " + set.name, verdict, tally);
}

// Accepts two answers to the restore of an incomplete set: a refusal with exit status 2 that
// changes nothing, or, for a velkor.dat set that lacks just its target sidecar or line ends, a
// correct restore. The set and the snapshot are read before the run, because they say which answer
// is owed.
void CrashRoot::RestoreIncomplete(const std::string& copy_path, Verdict& verdict, Tally& tally) {
  const BackupSet set = ReadBackupSet(copy_path);
  const Bytes current = Target();
  const TreeSnapshot snapshot = SnapshotTree(root_);
  const ChildResult result = target_.Run(Command({"restore", root_, copy_path, "--apply"}), tally);
  const std::string what = "restore of the incomplete set " + set.name;
  if (result.exited && result.status == 2) {
    // The first CR LF must also be the last two characters, which makes the message exactly one
    // line.
    verdict.Require(result.out.empty() && result.err.starts_with("corvane: ") &&
                        result.err.find("\r\n") + 2 == result.err.size(),
                    what + " was not refused with one error line: " + result.err);
    const std::string owed = RefusalOfIncomplete(set);
    verdict.Require(owed.empty() || result.err == "corvane: " + owed + "\r\n",
                    what + " was refused with " + result.err + " instead of " + owed);
    verdict.Require(TreeDifferences(snapshot, SnapshotTree(root_)).empty(),
                    what + " was refused but changed the installation");
    // Nine characters are "corvane: " and two more the CR LF; the refusal's text between them is
    // the counted label.
    tally.Count(edit_.name + " restores of incomplete sets",
                "refused: " + WithoutRunNames(result.err.substr(9, result.err.size() - 11)));
    return;
  }
  // Without a target sidecar a copy is a velkor.dat backup: sound only
  // when that is what it is and its copy and digest are whole (the digest
  // sidecar holds at least the digest, with its line end or without).
  const bool sound = edit_.target == "velkor.dat" && !set.target_sidecar && set.copy &&
                     set.digest_sidecar && set.digest_sidecar->size() >= 64;
  verdict.Require(sound, what + " was not refused: " + DescribeEnd(result) + " " + result.out);
  if (!sound || !set.copy) return;
  if (*set.copy == current) {
    verdict.Require(result.out == "Action=Unchanged\r\n", what + ": " + result.out);
    return;
  }
  verdict.Require(result.exited && result.status == 0 && result.out.starts_with("Action=Applied"),
                  what + " failed: " + DescribeEnd(result) + " " + result.err);
  verdict.Require(Target() == *set.copy, what + " did not bring back its copy");
  std::vector<std::string> new_sets;
  CheckChanges(snapshot, current, *set.copy, false, verdict, new_sets);
  // The target has moved to another state, and without this entry a later CheckPrune would look
  // for the wrong earlier one.
  Became(*set.copy);
  tally.Count(edit_.name + " restores of incomplete sets",
              "applied: a velkor.dat copy without target sidecar");
}

// Makes one real commit under strace with no kill and returns its system calls, from which the
// injection points are planned. The commit changes the target and is checked like any other, with
// a verdict of its own.
std::vector<TracedCall> CrashRoot::CountingRun(const std::string& strace, Tally& tally) {
  Verdict verdict;
  const Bytes before = Target();
  // Each edit takes a new number, since a repeated one could ask for bytes the target already
  // holds, and the run would not report that it applied.
  const int n = next_value_++;
  const std::string trace = scratch_.File("counting.txt");
  RunApplied(edit_.arguments(root_, scratch_.Path().string(), n), before, edit_.expected(before, n),
             {strace, "-q", "-y", "-o", trace, "-e", std::string("trace=") + kTracedSystemCalls},
             edit_.name + " counting run", verdict, tally);
  tally.Record(edit_.name + " counting run", verdict);
  return ParseTrace(testing::ReadFileTextForTest(trace));
}

// One kill and all that must hold after it. The order matters: snapshots and old bytes are taken
// before the run, the state left by the kill is judged before another command changes it, and only
// then do the next command, the restores and the prune work on it.
void CrashRoot::Trial(const KillPlan& plan, const std::string& label, Tally& tally) {
  Verdict verdict;
  const TreeSnapshot beside = BesideRoot();
  const TreeSnapshot before = SnapshotTree(root_);
  const Bytes old_bytes = Target();
  const int n = next_value_++;
  const Bytes new_bytes = edit_.expected(old_bytes, n);
  std::string site;
  const ChildResult run =
      RunKilled(plan, edit_.arguments(root_, scratch_.Path().string(), n), site, verdict, tally);
  // A run that wine did not start changed nothing, as one killed at once.
  const bool not_started = target_.WineDidNotStart(run);
  if (not_started) site = "none: wine did not start the program";
  const bool killed = !run.exited || not_started;
  if (killed && target_.Windows()) {
    // What the kill left must hold at once, not only once wine has settled.
    if (fs::exists(fs::path(root_) / edit_.target)) {
      // Read before Settled starts another program, so that this check sees the moment of death
      // and not what wine's server completes later.
      const Bytes at_death = Target();
      verdict.Require(at_death == old_bytes || at_death == new_bytes,
                      "right after the kill the target holds neither the old nor the new bytes");
    }
    Settled(SnapshotTree(root_), tally);
    PutBackAbsentTarget(before, old_bytes, verdict, tally);
    if (!fs::exists(fs::path(root_) / edit_.target)) {
      std::string left;
      for (const std::string& change : TreeDifferences(before, SnapshotTree(root_))) {
        left += "; " + change;
      }
      verdict.Problem("the target is gone after the kill" + left);
      // The verdict is recorded before the throw, which would otherwise lose it. The exception
      // leaves RunEditCampaign's loops, as further trials need a target to work on.
      tally.Record(label, verdict);
      throw std::runtime_error("the target is gone");
    }
  }
  verdict.Require(!run.timed_out, "the killed command did not end");
  verdict.Require(run.exited || run.signal == SIGKILL, "ended otherwise: " + DescribeEnd(run));
  verdict.Require(!not_started || Target() == old_bytes,
                  "wine did not start the program, yet it changed the target");
  // The kill can miss, if the delay was longer than the run or the call did not occur often
  // enough. Such a run is held to the rules of an ordinary success.
  if (!killed) {
    verdict.Require(
        run.status == 0 && run.err.empty() && run.out.starts_with("Action=Applied\r\n"),
        "the run that was not killed failed: " + DescribeEnd(run) + " " + run.out + run.err);
  }
  const Bytes now = Target();
  // The bytes decide, not the way the run ended: a program killed between its replacement and its
  // exit has still replaced the target.
  const bool replaced = now == new_bytes;
  verdict.Require(replaced || now == old_bytes,
                  "the target holds neither the old nor the new bytes");
  if (!killed) verdict.Require(replaced, "a run to its end did not leave the new bytes");

  std::vector<std::string> new_sets;
  CheckChanges(before, old_bytes, new_bytes, killed, verdict, new_sets);
  std::string killed_set;
  for (const std::string& path : new_sets) {
    const BackupSet set = ReadBackupSet(path);
    // Only a complete set with the old bytes can undo this commit. It may exist even though the
    // target was not replaced, if the kill came between the two steps.
    if (set.Complete() && *set.copy == old_bytes) killed_set = path;
    if (!set.Complete()) tally.Count(edit_.name + " debris", "incomplete backup set");
  }
  for (const auto& entry : fs::directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".corvane-") && name.ends_with(".new") && !before.contains(name)) {
      tally.Count(edit_.name + " debris", "temporary file");
    }
  }
  // The backup must be whole before the target is replaced; a kill between them in the other order
  // would leave the old bytes nowhere.
  if (replaced) {
    verdict.Require(!killed_set.empty(),
                    "the target was replaced without a complete backup set of its old bytes");
  }
  // Must come before CheckPrune and the next command. After a replacement of A by B, states_ then
  // ends in A, B, and the prune is held to keeping A.
  Became(now);
  tally.Count(edit_.name + " kill sites", site);
  tally.Count(edit_.name + " outcomes", !killed       ? "ran to its end"
                                        : not_started ? "not started by wine"
                                        : replaced    ? "killed after the replacement"
                                                      : "killed before the replacement");

  // Every other trial prunes right after the kill, while what it left is
  // there (the sets of a commit that never replaced its target among it);
  // the rest at their end, after the restores of what the kill left.
  const bool prune_at_once = n % 2 == 0;
  if (prune_at_once) {
    CheckPrune(verdict, tally);
    // The prune may have removed sets that the kill left, and the restores below can only be tried
    // on those still there.
    std::erase_if(new_sets, [](const std::string& path) { return !fs::exists(path); });
  }
  const int m = next_value_++;
  // Starts from `now`, whichever side of the replacement the kill fell on, and must apply despite
  // a lock file or debris left behind.
  const std::string next_backup =
      RunApplied(edit_.arguments(root_, scratch_.Path().string(), m), now, edit_.expected(now, m),
                 {}, "the next command", verdict, tally);
  for (const std::string& path : new_sets) {
    if (!ReadBackupSet(path).Complete()) RestoreIncomplete(path, verdict, tally);
  }
  // The killed commit's own backup is preferred, as it is the one under test; without it the next
  // command's backup serves. A prune may have removed the chosen copy in the meantime, hence the
  // check that it exists.
  const std::string chosen = killed_set.empty() ? next_backup : killed_set;
  if (!chosen.empty() && fs::exists(chosen)) Restore(chosen, verdict, tally);
  if (!prune_at_once) CheckPrune(verdict, tally);
  // Compared at the very end, so that it covers the killed run as well as the prune, the next
  // command and the restores.
  for (const std::string& difference : TreeDifferences(beside, BesideRoot())) {
    verdict.Problem("changed outside ROOT: " + difference);
  }
  tally.Record(label, verdict);
}

}  // namespace corvane::campaigns
