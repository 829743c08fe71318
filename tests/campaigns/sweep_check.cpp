/*
 * Judges one finished run in two separate steps, first what it printed and how it ended, then what
 * it did to the installation tree. CheckRunContract looks only at the ChildResult, while
 * CheckTreeAfterRun compares two snapshots and hands a run that reports Action=Applied to
 * CheckApplied for the detailed rules. Findings go into the caller's Verdict and figures into the
 * Tally. The snapshots have to be taken directly before and after the run, since any difference
 * between them is charged to it.
 */
#include "sweep_check.h"

#include <filesystem>
#include <map>

#include "backup_sets.h"
#include "output_lines.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

namespace {

// Splitting first keeps the line ends, which are control characters themselves, out of the test. A
// tab fails it.
bool IsPrintableText(const std::string& text) {
  for (const std::string& line : SplitLines(text)) {
    for (const char c : line) {
      // Works whether char is signed or not: a byte from 128 up is either negative and below 32,
      // or above 126.
      if (c < 32 || c > 126) return false;
    }
  }
  return true;
}

// Makes program output fit for a message: a byte outside printable ASCII becomes \x and two hex
// digits, so a line feed shows as \x0A. The loop needs unsigned char, because a negative value
// would give a negative index into the digits.
std::string Quoted(const std::string& text) {
  std::string shown;
  for (const unsigned char c : text) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789ABCDEF";
      shown += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    }
  }
  // The limit of 400 applies to the escaped text, so the cut can fall inside an escape.
  return "\"" + shown.substr(0, 400) + (shown.size() > 400 ? "...\"" : "\"");
}

// Sorts the differences into replaced files, newly placed files and files of backup sets, then
// accepts just two shapes: one replaced file with one set, or one placed file alone. `lines` must
// not be empty; the caller has already matched its first line.
void CheckApplied(const std::string& root, const TreeSnapshot& before, const TreeSnapshot& after,
                  const std::vector<std::string>& lines, const ProgramTarget& target,
                  Verdict& verdict) {
  std::vector<std::string> replaced;
  std::vector<std::string> placed;  // a restore onto an absent target
  std::map<std::string, int> set_files;
  for (const std::string& difference : TreeDifferences(before, after)) {
    // A difference is a word, a space and a path; cutting at the first space keeps later spaces in
    // the path.
    const std::string path = difference.substr(difference.find(' ') + 1);
    const bool added = difference.starts_with("added ");
    if (difference.starts_with("changed ") && !path.starts_with("backups/")) {
      replaced.push_back(path);
    } else if (added && !path.starts_with("backups/") && path != "backups" &&
               path != ".corvane.lock") {
      placed.push_back(path);
    } else if (added && path.starts_with("backups/")) {
      // Skips the 8 characters of "backups/". With the sidecar suffix removed as well, x.dat,
      // x.dat.sha256 and x.dat.target all count under x.dat, so the size of the map is the number
      // of sets.
      std::string name = path.substr(8);
      for (const std::string sidecar : {".sha256", ".target"}) {
        if (name.ends_with(sidecar)) name.resize(name.size() - sidecar.size());
      }
      ++set_files[name];
    } else if (!(added && (path == "backups" || path == ".corvane.lock"))) {
      // Removals end up here, as do changes to files already below backups/: an applied run may
      // add a set but not touch an older one.
      verdict.Problem("applied run made an unexpected change: " + difference);
    }
  }
  if (placed.size() == 1 && replaced.empty() && set_files.empty()) {
    // Nothing was there to back up: the file restore put back, no set, and
    // an empty Backup= line.
    verdict.Require(ValueOf(lines, "Operation") == "restore",
                    "a command other than restore added " + placed.front());
    verdict.Require(ValueOf(lines, "Backup").empty() && lines.front() == "Action=Applied",
                    "a restore onto an absent target reported a backup");
    verdict.Require(lines.back().ends_with("SHA256=" + after.at(placed.front()).digest),
                    "the digest line does not give the digest of the restored file");
    return;
  }
  // The checks below use the only replaced file and the only set, so any other count has to end
  // here.
  if (replaced.size() != 1 || set_files.size() != 1 || !placed.empty()) {
    verdict.Problem("applied run replaced " + std::to_string(replaced.size()) + " files and left " +
                    std::to_string(set_files.size()) + " backup sets");
    return;
  }
  const std::string& file = replaced.front();
  const std::string& name = set_files.begin()->first;
  const BackupSet set = ReadBackupSet((fs::path(root) / "backups" / name).string());
  for (const std::string& problem :
       CheckBackupSet(set, fs::path(file).stem().string(), target.Relative(file))) {
    verdict.Problem(problem);
  }
  // The copy is looked up in the snapshot only once the set is known to be complete; a set with
  // sidecars alone has no entry for it.
  verdict.Require(set.Complete() && after.at("backups/" + name).digest == before.at(file).digest,
                  "the backup copy is not the replaced file's old bytes");
  verdict.Require(target.FromProgram(ValueOf(lines, "Backup")) == set.copy_path,
                  "the Backup line does not name the new backup copy");
  verdict.Require(lines.back().ends_with("SHA256=" + after.at(file).digest),
                  "the digest line does not give the digest of the replaced file");
}

}  // namespace

// Reports a hang, a crash or an unexpected status and stops there, because the output of such a
// run says nothing more. Status 1 counts as unexpected, so a caller that permits it has to replace
// it first, as CheckSweepRun does.
void CheckRunContract(const ChildResult& result, const std::string& program, Verdict& verdict,
                      Tally& tally) {
  // Comes before the test of `exited`, so that a run killed for its time is reported as hung and
  // not as crashed.
  if (result.timed_out) {
    verdict.Problem("hung: killed at the end of its time");
    return;
  }
  if (!result.exited) {
    verdict.Problem("crashed: " + DescribeEnd(result));
    return;
  }
  verdict.Require(HasOnlyCrLfLines(result.out),
                  "standard output has a line without CR LF: " + Quoted(result.out));
  verdict.Require(IsPrintableText(result.out),
                  "standard output holds bytes outside printable ASCII: " + Quoted(result.out));
  if (result.status == 0) {
    verdict.Require(result.err.empty(), "success with standard error " + Quoted(result.err));
    // The layout tool prints nothing for a file that declares no types.
    verdict.Require(!result.out.empty() || program != "corvane", "success without any output");
    const std::vector<std::string> lines = SplitLines(result.out);
    if (program == "corvane" && !lines.empty() && lines.front() == "Action=Plan") {
      verdict.Require(lines.back() == "RequiresStopped=true",
                      "a plan that does not end with RequiresStopped=true");
    }
    tally.Count("outcomes", "success");
    return;
  }
  if (result.status != 2) {
    verdict.Problem("exit status " + std::to_string(result.status) + ", stdout " +
                    std::to_string(result.out.size()) + " bytes " +
                    Quoted(result.out.substr(0, 80)) + ", stderr " + Quoted(result.err));
    return;
  }
  // The report stands for work done or planned, so a run that prints it must not end as a refusal.
  verdict.Require(!result.out.starts_with("Action="),
                  "a write command printed its report and then failed");
  const std::vector<std::string> errors = SplitLines(result.err);
  const std::string prefix = ProgramTarget::ErrorPrefix(program);
  // The count is tested first, which keeps front() from being called on an empty list. The size
  // comparison rejects a line that holds the prefix but no message.
  verdict.Require(errors.size() == 1 && HasOnlyCrLfLines(result.err) &&
                      errors.front().starts_with(prefix) && errors.front().size() > prefix.size(),
                  "a failure without exactly one \"" + prefix + "\" line: " + Quoted(result.err));
  if (!IsPrintableText(result.err)) {
    // A refusal may quote damaged input, so such bytes are counted here and not held against the
    // run as they are on standard output.
    tally.Count("observations", "an error line quoting bytes outside printable ASCII");
  }
  if (!errors.empty()) tally.Count("refusals", WithoutRunNames(errors.front().substr(0, 200)));
  tally.Count("outcomes", "refusal");
}

bool CheckTreeAfterRun(const std::string& root, const TreeSnapshot& before,
                       const TreeSnapshot& after, const ChildResult& result,
                       const ProgramTarget& target, Verdict& verdict, Tally& tally) {
  const std::vector<std::string> differences = TreeDifferences(before, after);
  const std::vector<std::string> lines = SplitLines(result.out);
  if (result.exited && result.status == 0 && !lines.empty() && lines.front() == "Action=Applied") {
    tally.Count("outcomes", "success that applied a change");
    CheckApplied(root, before, after, lines, target, verdict);
    // True even if the trees turned out equal, so that the caller sets up a fresh installation
    // after any reported apply.
    return true;
  }
  if (differences.empty()) return false;
  for (const std::string& difference : differences) {
    const bool left_by_commit =
        difference == "added .corvane.lock" || difference == "added backups";
    // The allowance holds for status 2 only. The same leftovers after a success, a crash or a
    // timeout are a problem.
    if (result.exited && result.status == 2 && left_by_commit) {
      // Drops the 6 characters of "added " and leaves the name.
      tally.Count("observations", "a refusal inside the commit left " + difference.substr(6));
    } else {
      verdict.Problem("a run that applied nothing changed the installation: " + difference);
    }
  }
  return true;
}

}  // namespace corvane::campaigns
