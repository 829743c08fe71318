/*
 * Sorts a finished run by its exit status and the exact shape of its output. ClassifyWriteRun
 * checks the end of the process, then a refusal, then a success, and sends anything that does not
 * fit to Broken, which keeps the full output for the report. It never returns kNotStarted.
 */
#include "write_outcome.h"

#include "output_lines.h"

namespace corvane::campaigns {

namespace {

WriteOutcome Broken(const std::string& problem, const ChildResult& result) {
  WriteOutcome outcome;
  outcome.problem = problem + " (" + DescribeEnd(result) + ", stdout \"" + result.out +
                    "\", stderr \"" + result.err + "\")";
  return outcome;
}

}  // namespace

WriteOutcome ClassifyWriteRun(const ChildResult& result) {
  if (!result.exited) return Broken("did not exit", result);
  const std::vector<std::string> lines = SplitLines(result.out);
  if (result.status == 2) {
    const std::vector<std::string> errors = SplitLines(result.err);
    // The count is tested before front() is used, which would be undefined on an empty list.
    if (!result.out.empty() || errors.size() != 1 || !HasOnlyCrLfLines(result.err) ||
        !errors.front().starts_with("corvane: ")) {
      return Broken("a refusal that is not exactly one error line", result);
    }
    WriteOutcome outcome;
    outcome.kind = WriteOutcome::kRefused;
    // Skips the nine characters of "corvane: ".
    outcome.message = errors.front().substr(9);
    return outcome;
  }
  if (result.status != 0 || !result.err.empty() || !HasOnlyCrLfLines(result.out) || lines.empty()) {
    return Broken("a success that is not clean", result);
  }
  WriteOutcome outcome;
  if (lines.front() == "Action=Unchanged") {
    outcome.kind = WriteOutcome::kUnchanged;
    return outcome;
  }
  // Only the last line is searched, and the key may stand anywhere in it; the digest is all that
  // follows its seven characters.
  const std::size_t digest = lines.back().find("SHA256=");
  outcome.backup = ValueOf(lines, "Backup");
  if (lines.front() != "Action=Applied" || outcome.backup.empty() || digest == std::string::npos) {
    return Broken("an applied report without its lines", result);
  }
  outcome.kind = WriteOutcome::kApplied;
  outcome.digest = lines.back().substr(digest + 7);
  return outcome;
}

}  // namespace corvane::campaigns
