// The race campaign's rounds against an open corvane-state transaction: an
// apply of a three-file document is killed between two of its replacements
// (or after the last one), which leaves its record at the root; then
// corvane's writes and restores, corvane-backups' prune and another apply
// race one another on it, their plans beside them; then recover finishes the
// transaction and the next write goes through. Each round on a fresh
// installation.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "backup_sets.h"
#include "edit_cases.h"
#include "hash/sha256.h"
#include "output_lines.h"
#include "state_root.h"
#include "state_trials.h"
#include "strace_points.h"
#include "tree_snapshot.h"
#include "write/transaction_record.h"
#include "write_outcome.h"

namespace corvane::campaigns {

namespace {

namespace fs = std::filesystem;

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Where the apply is killed: on entry to the last read of one of its files
// in a counting run, the read that verifies that file's replacement, so that
// this file and those replaced before it are new and the others old. strace
// -P counts the calls on that file only: the reads of the process scan,
// whose number follows the machine's processes, do not move the point.
struct ReplacementKill {
  std::string call;          // "read" or "pread64"
  std::string file;          // one of kStateFiles
  int ordinal = 0;           // among that call's invocations on that file
  std::size_t replaced = 0;  // the files new at the kill
};

std::vector<ReplacementKill> PlanReplacementKills(const std::vector<TracedCall>& calls,
                                                  const std::string& root) {
  std::vector<ReplacementKill> kills;
  for (std::size_t i = 0; i < kStateFiles.size(); ++i) {
    std::map<std::string, int> seen;
    ReplacementKill kill{"", kStateFiles[i], 0, i + 1};
    for (const TracedCall& call : calls) {
      if (call.path != root + "/" + kStateFiles[i]) continue;
      if (call.name != "read" && call.name != "pread64") continue;
      kill.call = call.name;
      kill.ordinal = ++seen[call.name];
    }
    if (kill.ordinal == 0) {
      throw std::runtime_error("the counting apply never read " + kStateFiles[i]);
    }
    kills.push_back(kill);
  }
  return kills;
}

// One program of a round's race.
struct Racer {
  std::string name;     // "set SysopName"
  std::string program;  // "corvane": its error lines start with "corvane: "
  std::vector<std::string> command;
  bool plan = false;  // a plan: it runs to its end, warns and changes nothing
};

class OpenTransactionRace {
 public:
  OpenTransactionRace(const ProgramTarget& maker, const ProgramTarget& racer,
                      const std::string& strace, Tally& tally)
      : maker_(maker), racer_(racer), root_(maker), strace_(strace) {
    label_ = "open transaction" + maker_.Label() +
             (maker_.Windows() == racer_.Windows() ? "" : ", racers" + racer_.Label());
    document_ = root_.Write("open.state", StateDocument("Open Node", 640, 75));
    other_ = root_.Write("other.state", StateDocument("Other Node", 320, 45));
    const std::string trace = root_.Write("open-trace.txt", "");
    Prepare(tally);
    old_files_ = root_.Files();
    const ChildResult counting =
        root_.Run(TracedCommand(strace_, trace, "read,pread64", "", root_.Apply(document_)), tally);
    if (!counting.exited || counting.status != 0 || root_.RecordExists()) {
      throw std::runtime_error("the counting apply failed: " + counting.err);
    }
    new_files_ = root_.Files();
    kills_ = PlanReplacementKills(ParseTrace(testing::ReadFileTextForTest(trace)), root_.Root());
  }

  void Round(int n, std::mt19937_64& random, Tally& tally) {
    Verdict verdict;
    Prepare(tally);
    const ReplacementKill& kill = kills_[static_cast<std::size_t>(n) % kills_.size()];
    const bool together = n % 3 == 0;
    const std::string label =
        label_ + ", round " + std::to_string(n) + ", killed at the " + kill.call +
        " that verifies " + kill.file +
        (together ? ", racers started together" : ", racers at random offsets");
    if (!LeaveOpen(kill, verdict, tally)) {
      tally.Record(label, verdict);
      return;
    }
    const TransactionRecord record = ParseTransactionRecord(
        testing::ReadFileTextForTest((fs::path(root_.Root()) / kTransactionRecordName).string()));
    const TreeSnapshot before = SnapshotTree(root_.Root());
    const std::vector<Racer> racers = Racers(n, record);
    const std::vector<ChildResult> results = Race(racers, together, random);
    for (std::size_t i = 0; i < racers.size(); ++i) {
      CheckRacer(racers[i], results[i], verdict, tally);
    }
    for (const std::string& difference : TreeDifferences(before, SnapshotTree(root_.Root()))) {
      verdict.Problem("changed while the transaction was open: " + difference);
    }
    CheckRecordSets(record, verdict, tally);
    Recover(kill, verdict, tally);
    const ChildResult next = racer_.Run(
        racer_.Command("corvane", racer_.ForProgram({"set", root_.Root(), "SysopName",
                                                     "After " + std::to_string(n), "--apply"})),
        tally);
    verdict.Require(ClassifyWriteRun(next).kind == WriteOutcome::kApplied,
                    "the next write after recover did not apply: " + DescribeEnd(next) + " " +
                        next.out + next.err);
    tally.Record(label, verdict);
  }

 private:
  // A fresh installation with one backup set older than the transaction's:
  // that of a `set SysopName` (the same value every round, so that the files
  // the apply finds are the same).
  void Prepare(Tally& tally) {
    root_.MakeFresh();
    const auto start = std::chrono::steady_clock::now();
    const ChildResult set = root_.Run(
        maker_.Command("corvane",
                       maker_.ForProgram({"set", root_.Root(), "SysopName", "Sysop 0", "--apply"})),
        tally);
    typical_ = (typical_ * 3 + std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)) /
               4;
    const WriteOutcome outcome = ClassifyWriteRun(set);
    if (outcome.kind != WriteOutcome::kApplied) {
      throw std::runtime_error("the write of the older set failed: " + set.err);
    }
    older_set_ = maker_.FromProgram(outcome.backup);
  }

  // The apply killed as `kill` says; whether it left the transaction open.
  bool LeaveOpen(const ReplacementKill& kill, Verdict& verdict, Tally& tally) {
    std::vector<std::string> command{
        strace_, "-q",
        "-o",    "/dev/null",
        "-P",    root_.Root() + "/" + kill.file,
        "-e",    "trace=" + kill.call,
        "-e",    "inject=" + kill.call + ":signal=KILL:when=" + std::to_string(kill.ordinal)};
    const std::vector<std::string> apply = root_.Apply(document_);
    command.insert(command.end(), apply.begin(), apply.end());
    // Run drops a start that wine did not make and runs it once more.
    const ChildResult killed = root_.Run(command, tally);
    // The server finishes a dead program's requests before it answers the
    // next program's.
    if (maker_.Windows()) root_.Run(root_.Help(), tally);
    verdict.Require(!killed.exited, "the apply was not killed: " + DescribeEnd(killed) + " " +
                                        killed.out + killed.err);
    StateFiles expected = old_files_;
    for (std::size_t i = 0; i < kill.replaced; ++i) expected[i] = new_files_[i];
    verdict.Require(root_.Files() == expected, "after the kill the files are not the first " +
                                                   std::to_string(kill.replaced) +
                                                   " new and the others old");
    verdict.Require(root_.RecordExists(), "the kill left no open transaction");
    tally.Count("open transaction race: the kill left", std::to_string(kill.replaced) + " of " +
                                                            std::to_string(kStateFiles.size()) +
                                                            " files new, the record open");
    return root_.RecordExists();
  }

  std::vector<Racer> Racers(int n, const TransactionRecord& record) const {
    const std::string& root = root_.Root();
    const std::string value = std::to_string(n);
    const auto corvane = [&](const Arguments& args) {
      return racer_.Command("corvane", racer_.ForProgram(args));
    };
    const auto backups = [&](const Arguments& args) {
      return racer_.Command("corvane-backups", racer_.ForProgram(args));
    };
    // The set a restore takes from the record: any of its files for a racer
    // of the maker's build, velkor.dat for the other build (velkor.dat's
    // writes alone need no data directory of its form).
    const bool one_build = maker_.Windows() == racer_.Windows();
    const TransactionFile& recorded =
        record.files.at(one_build ? static_cast<std::size_t>(n) % record.files.size() : 0);
    const std::string recorded_set = (fs::path(root) / Slashed(recorded.backup)).string();
    std::vector<Racer> racers{
        {"set SysopName", "corvane",
         corvane({"set", root, "SysopName", "Sysop " + value, "--apply"})},
        {"restore of the record's set of " + Slashed(recorded.path), "corvane",
         corvane({"restore", root, recorded_set, "--apply"})},
        {"restore of an older set", "corvane", corvane({"restore", root, older_set_, "--apply"})},
        {"prune 1", "corvane-backups", backups({root, "prune", "1", "--apply"})},
        {"plan of set SysopName", "corvane", corvane({"set", root, "SysopName", "Plan " + value}),
         true},
        {"plan of prune 1", "corvane-backups", backups({root, "prune", "1"}), true},
    };
    if (one_build) {
      racers.push_back({"set-server TELNET", "corvane",
                        corvane(SetServerPortCase("TELNET").arguments(root, root_.Scratch(), n))});
      racers.push_back({"corvane-state apply", "corvane-state", root_.Apply(other_)});
    }
    return racers;
  }

  // All started at once, or each at a random point of one typical write.
  std::vector<ChildResult> Race(const std::vector<Racer>& racers, bool together,
                                std::mt19937_64& random) const {
    std::uniform_int_distribution<long long> pick(0, typical_.count());
    std::vector<std::pair<std::chrono::microseconds, std::size_t>> starts;
    for (std::size_t i = 0; i < racers.size(); ++i) {
      starts.push_back({std::chrono::microseconds(together ? 0 : pick(random)), i});
    }
    std::sort(starts.begin(), starts.end());
    std::vector<std::unique_ptr<ChildProcess>> children(racers.size());
    const auto began = std::chrono::steady_clock::now();
    for (const auto& [offset, i] : starts) {
      std::this_thread::sleep_until(began + offset);
      children[i] = std::make_unique<ChildProcess>(racers[i].command);
    }
    std::vector<ChildResult> results;
    for (const auto& child : children) results.push_back(child->Finish(std::chrono::seconds(60)));
    return results;
  }

  // Every write refused with exactly the open-transaction line or the lock
  // line; every plan runs and warns.
  void CheckRacer(const Racer& racer, const ChildResult& result, Verdict& verdict,
                  Tally& tally) const {
    const std::string heading = "open transaction race: " + racer.name + racer_.Label();
    if (racer_.WineDidNotStart(result)) {
      tally.Count(heading, "not started by wine");
      return;
    }
    if (racer.plan) {
      const std::vector<std::string> lines = SplitLines(result.out);
      const bool warned =
          std::find(lines.begin(), lines.end(),
                    std::string("Warning=") + kOpenTransactionRefusal) != lines.end();
      verdict.Require(result.exited && result.status == 0 && result.err.empty() &&
                          HasOnlyCrLfLines(result.out) && warned,
                      racer.name + " did not warn of the open transaction: " + DescribeEnd(result) +
                          " " + result.out + result.err);
      tally.Count(heading, warned ? "planned, warned" : "planned without a warning");
      return;
    }
    const std::string prefix = racer.program + ": ";
    const bool open = result.err == prefix + kOpenTransactionRefusal + "\r\n";
    const bool lock = result.err == prefix + kLockRefusal + "\r\n";
    verdict.Require(
        result.exited && result.status == 2 && result.out.empty() && (open || lock),
        racer.name + " ended with " + DescribeEnd(result) + ": " + result.out + result.err);
    tally.Count(heading, open   ? "refused (open transaction)"
                         : lock ? "refused (lock)"
                                : "other: " + WithoutRunNames(result.out + result.err));
  }

  // The sets the record names are whole, hold the old bytes and verify.
  void CheckRecordSets(const TransactionRecord& record, Verdict& verdict, Tally& tally) const {
    std::set<std::string> recorded;
    for (const TransactionFile& file : record.files) {
      const std::string relative = Slashed(file.path);
      const auto index = std::find(kStateFiles.begin(), kStateFiles.end(), relative);
      const std::string copy = (fs::path(root_.Root()) / Slashed(file.backup)).string();
      const BackupSet set = ReadBackupSet(copy);
      for (const std::string& problem :
           CheckBackupSet(set, StemOf(relative), maker_.Relative(relative))) {
        verdict.Problem("the record's set: " + problem);
      }
      verdict.Require(
          index != kStateFiles.end() && set.copy &&
              set.copy == old_files_[static_cast<std::size_t>(index - kStateFiles.begin())] &&
              Sha256Hex(*set.copy) == file.old_digest,
          "the record's set " + set.name + " does not hold " + relative + "'s old bytes");
      recorded.insert(copy);
    }
    const ChildResult inventory = root_.Run(root_.Inventory(), tally);
    const std::vector<std::string> lines = SplitLines(inventory.out);
    verdict.Require(inventory.exited && inventory.status == 0 && HasOnlyCrLfLines(inventory.out),
                    "the inventory failed: " + DescribeEnd(inventory) + " " + inventory.err);
    verdict.Require(ValueOf(lines, "OpenTransaction") == record.id,
                    "the inventory does not report the open transaction " + record.id);
    for (const std::string& line : lines) {
      const std::size_t dot = line.find(".Path=");
      if (dot == std::string::npos) continue;
      const std::string n = line.substr(0, dot);
      if (recorded.erase(maker_.FromProgram(line.substr(dot + 6))) == 0) continue;
      verdict.Require(
          ValueOf(lines, n + ".Verified") == "true",
          "the record's set " + line + " does not verify: " + ValueOf(lines, n + ".Problem"));
    }
    for (const std::string& copy : recorded) {
      verdict.Problem("the inventory does not list the record's set " + copy);
    }
    tally.Count("open transaction race: the record's sets after the race",
                recorded.empty() ? "listed, whole, verified" : "not all listed");
  }

  // recover: every file old, or every file new when the kill left all of
  // them new; the record gone.
  void Recover(const ReplacementKill& kill, Verdict& verdict, Tally& tally) {
    const ChildResult recovered = root_.Run(root_.Recover(), tally);
    verdict.Require(
        recovered.exited && recovered.status == 0 && recovered.err.empty() &&
            recovered.out.starts_with("Action=Applied\r\n"),
        "recover failed: " + DescribeEnd(recovered) + " " + recovered.out + recovered.err);
    const bool all_new = kill.replaced == kStateFiles.size();
    verdict.Require(root_.Files() == (all_new ? new_files_ : old_files_),
                    all_new ? "recover did not keep every file new"
                            : "recover did not put every file back old");
    verdict.Require(!root_.RecordExists(), "recover left the record");
    tally.Count("open transaction race: recover",
                all_new ? "kept every file new" : "put every file back old");
  }

  ProgramTarget maker_;  // the build whose corvane-state opens and recovers the transaction
  ProgramTarget racer_;  // the build whose programs race on it
  StateCampaignRoot root_;
  std::string strace_;
  std::string label_;
  std::string document_;
  std::string other_;
  std::string older_set_;
  StateFiles old_files_;
  StateFiles new_files_;
  std::vector<ReplacementKill> kills_;
  std::chrono::microseconds typical_{20000};
};

}  // namespace

void RunOpenTransactionRounds(const ProgramTarget& maker, const ProgramTarget& racer,
                              const std::string& strace, int rounds, std::uint64_t seed,
                              Tally& tally) {
  const std::string name = "open transaction" + maker.Label() +
                           (maker.Windows() == racer.Windows() ? "" : racer.Label());
  if (strace.empty()) {
    tally.Say(name + " rounds need strace to kill the apply between its replacements; skipped");
    return;
  }
  try {
    OpenTransactionRace race(maker, racer, strace, tally);
    std::mt19937_64 random(seed + 45 + std::hash<std::string>{}(name));
    for (int n = 1; n <= rounds; ++n) race.Round(n, random, tally);
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the open transaction rounds could not go on: ") + error.what());
    tally.Record(name, verdict);
  }
}

}  // namespace corvane::campaigns
