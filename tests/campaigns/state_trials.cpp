/*
 * Kills or races applies of a document that changes three files, then checks that the installation
 * is in a state the program may leave behind. Both campaigns first record reference bytes from
 * undisturbed runs, then rebuild the installation for each trial and compare against those bytes.
 * The crash trials kill at chosen system calls and after random delays, and pass each result
 * through the same recovery and re-apply checks. Failed checks collect in a Verdict per trial,
 * while an exception ends the campaign and is recorded as a problem in the tally.
 */
#include "state_trials.h"

#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "backup_sets.h"
#include "child_process.h"
#include "output_lines.h"
#include "prune_root.h"
#include "strace_points.h"
#include "support/state_root.h"
#include "support/temp_dir.h"

namespace corvane::campaigns {

namespace {

namespace fs = std::filesystem;

// The order matters: Files reads in this order, and CheckAfterKill uses the same index to name the
// file whose bytes are wrong.
const std::vector<std::string> kFiles = {"velkor.dat", "data/mbases.dat", "data/security.dat"};

// One document touches all three files, so an apply cut short can leave some changed and others
// not. Document("Alpha", 111, 11) asks for BBSName=Alpha, MaxMsgs=111 in the Sailing record and
// Time=11 in the Member record.
std::string Document(const std::string& name, int max_msgs, int time) {
  return "[set-config]\r\n[Fields]\r\nBBSName=" + name +
         "\r\n[set-record mbases.dat]\r\n[Match]\r\nName=Sailing\r\n[Fields]\r\nMaxMsgs=" +
         std::to_string(max_msgs) +
         "\r\n[set-record security.dat]\r\n[Match]\r\nDescription=Member\r\n[Fields]\r\nTime=" +
         std::to_string(time) + "\r\n";
}

// One installation at a fixed path, made anew for each trial, so that the
// files of all trials hold the same bytes; the documents lie beside it.
class StateCampaignRoot {
 public:
  explicit StateCampaignRoot(const std::string& programs)
      : state_(programs + "/corvane-state"), backups_(programs + "/corvane-backups") {}

  void MakeFresh() {
    // Destroys the old StateRoot before its directory is removed and before a new one is built on
    // the same path.
    root_.reset();
    fs::remove_all(path_);
    root_ = std::make_unique<testing::StateRoot>(testing::InstallationOptions{.root = path_});
  }
  const std::string& Root() const { return path_; }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = scratch_.File(name);
    testing::WriteFileText(path, text);
    return path;
  }
  // Holds whole file contents in the order of kFiles, so comparing two results with == compares
  // all three files at once.
  std::vector<Bytes> Files() const {
    std::vector<Bytes> files;
    for (const std::string& file : kFiles) {
      files.push_back(testing::ReadFileBytesForTest((fs::path(path_) / file).string()));
    }
    return files;
  }
  bool RecordExists() const { return fs::exists(fs::path(path_) / ".corvane-state.transaction"); }
  std::vector<std::string> Apply(const std::string& document) const {
    return {state_, path_, document, "--apply"};
  }
  std::vector<std::string> Recover() const { return {state_, "recover", path_, "--apply"}; }
  const std::string& Backups() const { return backups_; }

 private:
  std::string state_;
  std::string backups_;
  testing::TempDir scratch_;
  // Initialised from scratch_, so it has to stay declared after it: members are initialised in
  // declaration order.
  std::string path_ = scratch_.File("bbs");
  // Declared last and therefore destroyed first, while the scratch directory that contains the
  // installation still exists.
  std::unique_ptr<testing::StateRoot> root_;
};

// The checks after a killed apply; `old_files` and `new_files` as a clean
// apply leaves them.
void CheckAfterKill(const StateCampaignRoot& root, const std::string& document,
                    const std::vector<Bytes>& old_files, const std::vector<Bytes>& new_files,
                    Tally& tally, Verdict& verdict) {
  const std::vector<Bytes> files = root.Files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Judges each file alone, so a mix of old and new files passes here. Whether a mix is
    // acceptable depends on the transaction record, which is looked at further down.
    verdict.Require(files[i] == old_files[i] || files[i] == new_files[i],
                    kFiles[i] + " holds neither its old nor its new bytes");
  }
  // Every set the apply wrote to its end is sound (a set cut while it was
  // written is incomplete, and the inventory lists it so).
  InventoryLines(root.Backups(), root.Root(), verdict);
  for (const BackupSet& set : ListBackupSets(root.Root())) {
    if (!set.Complete()) continue;
    for (const std::string& file : kFiles) {
      // "data/mbases.dat" gives the stem "mbases", so its sets are those whose names start with
      // "corvane-mbases-". Sets of the other two files are skipped until their own turn in this
      // loop.
      const std::string stem = fs::path(file).stem().string();
      if (!set.name.starts_with("corvane-" + stem + "-")) continue;
      for (const std::string& problem : CheckBackupSet(set, stem, file)) {
        verdict.Problem(set.name + ": " + problem);
      }
    }
  }
  // The record decides what the files may be. With it, the transaction is still open and recover
  // has to bring every file back to its old bytes, even those already replaced.
  if (root.RecordExists()) {
    tally.Count("state apply left", "an open transaction");
    const ChildResult recovered = RunChildProcess(root.Recover());
    verdict.Require(recovered.exited && recovered.status == 0 &&
                        recovered.out.starts_with("Action=Applied\r\n"),
                    "recover failed: " + DescribeEnd(recovered) + " " + recovered.err);
    verdict.Require(!root.RecordExists(), "recover left the record");
    verdict.Require(root.Files() == old_files, "after recover a file is not old");
  } else {
    // Without a record the apply either had not changed any file or had finished, so the three
    // files have to match one reference as a whole.
    const bool old = files == old_files;
    tally.Count("state apply left", old ? "every file old" : "every file new");
    verdict.Require(old || files == new_files, "without a record the files are a mix");
  }
  // Runs after either branch, so the document meets old files after a recovery and possibly new
  // ones otherwise. In both cases it has to succeed and end with the new bytes, which also shows
  // that the killed run left nothing that blocks a later writer.
  const ChildResult again = RunChildProcess(root.Apply(document));
  verdict.Require(again.exited && again.status == 0,
                  "the next apply failed: " + DescribeEnd(again) + " " + again.err);
  verdict.Require(root.Files() == new_files, "the next apply did not give the new bytes");
}

}  // namespace

// An empty `strace` skips the system call trials and leaves only the `random` delayed kills.
// `exhaustive` and `spread` are passed on to the planning of the injection points.
void RunStateCrashTrials(const std::string& programs, const std::string& strace, int exhaustive,
                         int spread, int random, std::uint64_t seed, Tally& tally) {
  try {
    StateCampaignRoot root(programs);
    const std::string document = root.Write("three.state", Document("Crash Node", 750, 120));
    const std::string trace = root.Write("trace.txt", "");
    root.MakeFresh();
    const std::vector<Bytes> old_files = root.Files();
    const auto start = std::chrono::steady_clock::now();
    // This undisturbed run serves three ends: its trace is the source of the kill points, its
    // duration bounds the random delays, and the files it leaves are the new bytes. The empty
    // injection argument means that nothing is killed.
    const ChildResult counting =
        RunChildProcess(strace.empty() ? root.Apply(document)
                                       : TracedCommand(strace, trace, kTracedSystemCalls, "",
                                                       root.Apply(document)));
    const auto typical = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // A failed run would give wrong reference bytes for every later trial, so the campaign stops
    // here.
    if (!counting.exited || counting.status != 0) {
      throw std::runtime_error("the counting apply failed: " + counting.err);
    }
    const std::vector<Bytes> new_files = root.Files();

    std::vector<InjectionPoint> points;
    if (!strace.empty()) {
      points = PlanInjectionPoints(ParseTrace(testing::ReadFileTextForTest(trace)), root.Root(),
                                   "velkor.dat", exhaustive, spread);
    }
    // Each trial starts from the same path and a rebuilt installation, so that an ordinal taken
    // from the counting run can be expected to reach the same call again.
    for (const InjectionPoint& point : points) {
      root.MakeFresh();
      Verdict verdict;
      // Only the chosen call is traced, and `when` counts its invocations. A point named "fsync"
      // with ordinal 3 gives "inject=fsync:signal=KILL:when=3", which kills on the third fsync.
      const ChildResult result = RunChildProcess(TracedCommand(
          strace, trace, point.name,
          "inject=" + point.name + ":signal=KILL:when=" + std::to_string(point.ordinal),
          root.Apply(document)));
      // A run that makes fewer such calls than the ordinal reaches its end unharmed. It then has
      // to report success, and the checks below still apply to it.
      if (result.exited) {
        verdict.Require(result.status == 0, "an apply that was not killed failed: " + result.err);
      }
      CheckAfterKill(root, document, old_files, new_files, tally, verdict);
      tally.Record("state apply, kill on entry to " + point.name + " #" +
                       std::to_string(point.ordinal) + " (" + point.intended + ")",
                   verdict);
    }
    // The same seed gives the same series of delays, though where in the apply each kill lands
    // still depends on scheduling.
    std::mt19937_64 generator(seed + 25);
    for (int i = 0; i < random; ++i) {
      // The range goes a fifth past the measured time: 50000 us gives delays from 0 to 60000 us.
      // Kills near the very end are thus covered, and one that comes too late simply finds a
      // finished apply.
      std::uniform_int_distribution<long long> pick(0, typical.count() * 6 / 5);
      const std::chrono::microseconds delay(pick(generator));
      root.MakeFresh();
      Verdict verdict;
      {
        ChildProcess child(root.Apply(document));
        std::this_thread::sleep_for(delay);
        child.Kill();
        // The files are examined only after the child has been waited for and its object destroyed
        // at the end of this block.
        child.Finish(std::chrono::seconds(60));
      }
      CheckAfterKill(root, document, old_files, new_files, tally, verdict);
      tally.Record("state apply, kill after " + std::to_string(delay.count()) + " us", verdict);
    }
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the state trials could not go on: ") + error.what());
    tally.Record("state apply", verdict);
  }
}

void RunStateRaceRounds(const std::string& programs, int rounds, std::uint64_t seed, Tally& tally) {
  try {
    StateCampaignRoot root(programs);
    const std::string alpha = root.Write("alpha.state", Document("Alpha", 111, 11));
    // Each of the three values differs from Alpha's, so files taken partly from one document and
    // partly from the other match neither reference.
    const std::string beta = root.Write("beta.state", Document("Beta", 222, 22));
    // The three outcomes that do not interleave.
    std::vector<std::vector<Bytes>> allowed;
    // The null entry stands for no apply at all, so allowed[0] holds the untouched files,
    // allowed[1] those after Alpha and allowed[2] those after Beta.
    for (const std::string* document : {static_cast<const std::string*>(nullptr), &alpha, &beta}) {
      root.MakeFresh();
      if (document != nullptr) RunChildProcess(root.Apply(*document));
      allowed.push_back(root.Files());
    }
    std::mt19937_64 generator(seed + 35);
    std::uniform_int_distribution<long long> pick(0, 20000);
    for (int n = 1; n <= rounds; ++n) {
      root.MakeFresh();
      Verdict verdict;
      // Rounds 3, 6, 9 and so on start both applies without a delay and draw nothing from the
      // generator. The others wait up to 20000 us, so ten rounds have three with a zero offset and
      // seven with a drawn one.
      const std::chrono::microseconds offset(n % 3 == 0 ? 0 : pick(generator));
      ChildResult first;
      ChildResult second;
      {
        std::thread other([&] { first = RunChildProcess(root.Apply(alpha)); });
        std::this_thread::sleep_for(offset);
        second = RunChildProcess(root.Apply(beta));
        // `first` is written by the other thread, so it may be read only after this join.
        other.join();
      }
      for (const ChildResult* result : {&first, &second}) {
        const bool applied = result->exited && result->status == 0;
        // A refusal counts as a proper end only with status 2, nothing on standard output and one
        // of the two known messages. Both applies may also succeed, one after the other.
        const bool refused =
            result->exited && result->status == 2 && result->out.empty() &&
            (result->err.find("Another writer holds the root lock") != std::string::npos ||
             result->err.find("DAT changed after inspection; write refused.") != std::string::npos);
        verdict.Require(applied || refused,
                        "an apply ended with " + DescribeEnd(*result) + ": " + result->err);
        tally.Count("state race apply", applied ? "applied"
                                        : result->err.find("lock") != std::string::npos
                                            ? "refused (lock)"
                                            : "refused (changed)");
      }
      const std::vector<Bytes> files = root.Files();
      // The check doesn't tie the files to which apply succeeded: any of the three whole states
      // passes, including the untouched one.
      verdict.Require(files == allowed[1] || files == allowed[2] || files == allowed[0],
                      "the files are a mix of the two documents");
      // Neither apply was killed, so an open transaction has no reason to remain once both have
      // ended.
      verdict.Require(!root.RecordExists(), "a transaction record outlived both applies");
      tally.Record("state race, round " + std::to_string(n) + ", second started after " +
                       std::to_string(offset.count()) + " us",
                   verdict);
    }
  } catch (const std::exception& error) {
    Verdict verdict;
    verdict.Problem(std::string("the state race could not go on: ") + error.what());
    tally.Record("state race", verdict);
  }
}

}  // namespace corvane::campaigns
