/*
 * Checks that writing is refused while a program runs from ROOT. The OfflineWalk tests give
 * RequireOfflineIn a scripted process list: FakeSnapshot hands out its entries in order and opens
 * FakeOpenedProcess objects, which report through shared counters how many are open and how often
 * mappings were read. Those processes are only data, but the directories are real, because the
 * walk resolves them on disk. The OfflineProcesses tests start helper programs and walk the
 * system's own list. In both, an outcome is compared as message text, with "" for a walk that
 * passes.
 */
#include "install/offline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "install/offline_walk.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/path_text.h"
#include "platform/processes.h"
#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using platform::SnapshotStep;
using testing::Launch;
using testing::RunningProgram;
using testing::TempDir;

constexpr const char* kRunning = "An executable from this root is running; stop it before writing.";
// This text comes from resolving a directory, not from the walk, which passes it on unchanged when
// the failure matters.
constexpr const char* kCannotOpen = "Cannot resolve the existing directory.";

using testing::ErrorOf;

// Only the letters a to z change, so the result differs from the original just where the walk's
// comparison ignores case.
std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A process as a fake snapshot lists it: whether it opens, its image path
// (none when the system would not give one), whether that image is a loader,
// and the files it has mapped (none when they cannot be read).
struct FakeProcess {
  // Open looks a process up by this id and takes the first match, so ids must be unique within one
  // snapshot.
  std::uint32_t id = 0;
  std::string name;
  bool opens = true;
  std::optional<std::string> image;
  bool loader = false;
  // An empty list means the mappings were read and gave no reason to refuse; no value means they
  // could not be read, which refuses a candidate. The default is the empty list, so cases that
  // leave it out are decided by the image alone.
  std::optional<std::vector<std::string>> mapped = std::vector<std::string>();
};

// Reads the mappings as the POSIX system does: for a loader always, for any
// other process only when the walk says it matters. Counts the reads.
class FakeOpenedProcess : public platform::OpenedProcess {
 public:
  // The process is copied, but the counters are references into the snapshot, which therefore has
  // to outlive each process it opened.
  FakeOpenedProcess(const FakeProcess& process, int& open_count, int& maps_reads)
      : process_(process), open_count_(open_count), maps_reads_(maps_reads) {
    // Raised here and lowered in the destructor, so the count returns to 0 only when each opened
    // process has been released, also when the walk leaves by an exception.
    ++open_count_;
  }
  ~FakeOpenedProcess() override { --open_count_; }
  std::optional<std::string> ImagePath() override { return process_.image; }
  std::optional<std::vector<std::string>> MappedProgramPaths(
      const std::function<bool()>& matters) override {
    // The answer is an empty list, not a missing one: a missing list would say that reading had
    // failed. This return comes before the counter, so the tests can tell mappings that were never
    // asked for from mappings that held nothing.
    if (!process_.loader && !matters()) return std::vector<std::string>();
    ++maps_reads_;
    return process_.mapped;
  }

 private:
  FakeProcess process_;
  int& open_count_;
  int& maps_reads_;
};

// A process list that plays back a vector. First starts at the beginning and Next continues from
// there; after the last entry Next returns the chosen end step, so a test can have the list finish
// normally or break off.
class FakeSnapshot : public platform::ProcessSnapshot {
 public:
  explicit FakeSnapshot(std::vector<FakeProcess> processes,
                        SnapshotStep end = SnapshotStep::kEndOfList, bool first_fails = false)
      : processes_(std::move(processes)), end_(end), first_fails_(first_fails) {}

  bool First(platform::ProcessEntry& entry) override {
    next_ = 0;
    // An empty vector fails here just as first_fails does, so the walk reports both as an
    // unreadable snapshot.
    return !first_fails_ && Read(entry);
  }
  SnapshotStep Next(platform::ProcessEntry& entry) override {
    return Read(entry) ? SnapshotStep::kEntry : end_;
  }
  std::unique_ptr<platform::OpenedProcess> Open(const platform::ProcessEntry& entry) override {
    // Recorded before the lookup, so processes that refuse to open are listed too. The tests read
    // this list to see which processes the walk reached, and in what order.
    opened_.push_back(entry.id);
    for (const FakeProcess& process : processes_) {
      if (process.id != entry.id) continue;
      // A null result is how the walk learns that a process cannot be inspected.
      if (!process.opens) return nullptr;
      return std::make_unique<FakeOpenedProcess>(process, open_count_, maps_reads_);
    }
    return nullptr;
  }

  int OpenCount() const { return open_count_; }
  int MapsReads() const { return maps_reads_; }
  const std::vector<std::uint32_t>& Opened() const { return opened_; }

 private:
  // Fills entry and moves on, or returns false past the end and leaves entry as it was.
  bool Read(platform::ProcessEntry& entry) {
    if (next_ >= processes_.size()) return false;
    entry = {processes_[next_].id, processes_[next_].name};
    ++next_;
    return true;
  }

  std::vector<FakeProcess> processes_;
  SnapshotStep end_;
  bool first_fails_;
  std::size_t next_ = 0;
  int open_count_ = 0;
  int maps_reads_ = 0;
  std::vector<std::uint32_t> opened_;
};

// Passed to the walk as the id of the calling process. The other fake processes use small ids, so
// none is skipped by accident.
constexpr std::uint32_t kOwnId = 4242;

// ROOT is base/bbs with a bin directory and a file script.exe; base/bbs2 is
// a sibling whose name begins like ROOT's, base/afile a plain file.
class OfflineWalk : public ::testing::Test {
 protected:
  // The directories have to exist before ResolveRoot is called on them. The walk expects ROOT in
  // the resolved form, since it compares resolved process directories with it as text.
  OfflineWalk() {
    fs::create_directories(base_.Path() / "bbs" / "bin");
    fs::create_directories(base_.Path() / "bbs2");
    testing::WriteFileText(base_.File("bbs/script.exe"), "x");
    testing::WriteFileText(base_.File("afile"), "x");
    root_ = ResolveRoot(base_.File("bbs"));
    sibling_ = ResolveRoot(base_.File("bbs2"));
  }

  std::string In(const std::string& directory, const std::string& name) const {
    return platform::JoinPath(directory, name);
  }

  // The walk's failure over the snapshot, or "" when it passes; every process
  // it opened must be closed again on every way out.
  std::string Walk(FakeSnapshot& snapshot, const std::string& root) {
    const std::string failure = ErrorOf([&] { RequireOfflineIn(root, &snapshot, kOwnId); });
    // Checked after success and failure alike, as RequireOfflineIn has returned or thrown by now
    // and should hold no process any more.
    EXPECT_EQ(snapshot.OpenCount(), 0) << "a process handle was left open";
    return failure;
  }
  std::string Walk(FakeSnapshot& snapshot) { return Walk(snapshot, root_); }

  TempDir base_;
  std::string root_;
  std::string sibling_;
};

// One listed process for each case, decided by three things: whether it opens, whether it gives an
// image path, and where that image lies. A candidate is a process with a Velkor program name or
// the name of a file directly in ROOT. What cannot be examined blocks only for a candidate, or
// when the unresolved directory lies in ROOT as text.
TEST_F(OfflineWalk, OneProcessDecidesByWhereItsImageLies) {
  const std::string bin = In(root_, "bin");
  const std::string upper_variant = In(base_.File(""), "BBS");
  // On a file system that keeps cases apart this is a directory of its own;
  // ASCII case is ignored in the comparison all the same.
  fs::create_directories(upper_variant);
  // Never created, so resolving it fails and only the comparison of its text with ROOT is left to
  // place it.
  const std::string missing_in_root = In(root_, "missing");
  const std::string missing_elsewhere = base_.File("missing");
  // This path exists but is a plain file, so resolving it fails with a different message from that
  // of a missing directory.
  const std::string below_file = base_.File("afile");
  const struct {
    const char* what;
    // Listed under id 7, neither 0 nor kOwnId, so the walk does examine it.
    FakeProcess process;
    const char* expected;
  } cases[] = {
      {"server in ROOT", {7, "VIS.EXE", true, In(root_, "vis.exe")}, kRunning},
      {"any name in ROOT/bin", {7, "tool.exe", true, In(bin, "tool.exe")}, kRunning},
      {"image in ROOT spelled in another case",
       {7, "tool.exe", true, In(upper_variant, "tool.exe")},
       kRunning},
      {"Velkor name in a sibling sharing ROOT's prefix",
       {7, "velkor.exe", true, In(sibling_, "velkor.exe")},
       ""},
      {"non-candidate that cannot be opened", {7, "system.exe", false, {}}, ""},
      {"Velkor name that cannot be opened",
       {7, "VELKOR.EXE", false, {}},
       "Cannot inspect a candidate Velkor process."},
      {"name of a file in ROOT that cannot be opened",
       {7, "Script.EXE", false, {}},
       "Cannot inspect a candidate Velkor process."},
      {"name of a directory in ROOT that cannot be opened", {7, "bin", false, {}}, ""},
      {"non-candidate without an image path", {7, "system.exe", true, {}}, ""},
      {"Velkor name without an image path",
       {7, "vtool.exe", true, {}},
       "Cannot determine a candidate process path."},
      {"name of a file in ROOT without an image path",
       {7, "script.exe", true, {}},
       "Cannot determine a candidate process path."},
      {"unresolvable non-candidate outside ROOT",
       {7, "tool.exe", true, In(missing_elsewhere, "tool.exe")},
       ""},
      {"unresolvable non-candidate inside ROOT",
       {7, "tool.exe", true, In(missing_in_root, "tool.exe")},
       kCannotOpen},
      {"unresolvable non-candidate inside ROOT spelled in upper case",
       {7, "tool.exe", true, In(AsciiUpper(missing_in_root), "tool.exe")},
       kCannotOpen},
      {"unresolvable candidate outside ROOT",
       {7, "vedit.exe", true, In(missing_elsewhere, "vedit.exe")},
       kCannotOpen},
      {"candidate whose directory is a file",
       {7, "upgrade.exe", true, In(below_file, "upgrade.exe")},
       "Root directory does not exist."},
      {"non-candidate whose directory is a file", {7, "t.exe", true, In(below_file, "t.exe")}, ""},
      {"non-candidate image without a directory", {7, "tool.exe", true, "tool.exe"}, ""},
      {"candidate image without a directory", {7, "vis.exe", true, "vis.exe"}, kCannotOpen},
  };
  for (const auto& c : cases) {
    // A new snapshot for each case starts the position and the counters afresh.
    FakeSnapshot snapshot({c.process});
    EXPECT_EQ(Walk(snapshot), c.expected) << c.what;
  }
}

// A loader's image lies outside ROOT; the program it runs shows among the
// files it has mapped, which also speak for a candidate whose image does not
// lie in ROOT. They can only add refusals.
TEST_F(OfflineWalk, MappedFilesDecideForLoadersAndCandidates) {
  using Files = std::vector<std::string>;
  // The loader's own directory resolves and lies outside ROOT, so its image never refuses and the
  // mapped files alone decide.
  const std::string loader = In(sibling_, "loader");
  const std::string bin = In(root_, "bin");
  const std::string upper_variant = In(base_.File(""), "BBS");
  fs::create_directories(upper_variant);
  const std::string missing_in_root = In(root_, "missing");
  const std::string missing_elsewhere = base_.File("missing");
  // The root of the file system that holds ROOT, with its delimiter, so a file name can be
  // appended directly.
  const std::string drive_root = fs::path(root_).root_path().string();
  const struct {
    const char* what;
    FakeProcess process;
    const char* expected;
    // Tells apart two ways of passing. The ordinary process maps a file in ROOT and still expects
    // "", which holds only because its mappings are never read; a loader with harmless mappings
    // also gives "", but after one read.
    int maps_reads;
  } cases[] = {
      {"loader running a program in ROOT/bin under any name",
       {7, "tool.exe", true, loader, true, Files{loader, In(bin, "tool.exe")}},
       kRunning,
       1},
      {"loader running a program in ROOT spelled in another case",
       {7, "tool.exe", true, loader, true, Files{In(upper_variant, "tool.exe")}},
       kRunning,
       1},
      {"loader running a program in a sibling sharing ROOT's prefix",
       {7, "tool.exe", true, loader, true, Files{loader, In(sibling_, "tool.exe")}},
       "",
       1},
      {"loader whose mappings cannot be read", {7, "tool.exe", true, loader, true, {}}, "", 1},
      {"candidate loader whose mappings cannot be read",
       {7, "VIS.EXE", true, loader, true, {}},
       "Cannot determine a candidate process path.",
       1},
      {"candidate whose image lies elsewhere, mapping a program in ROOT",
       {7, "velkor.exe", true, In(sibling_, "velkor.exe"), false, Files{In(root_, "velkor.exe")}},
       kRunning,
       1},
      {"name of a file in ROOT whose mappings cannot be read",
       {7, "script.exe", true, In(sibling_, "script.exe"), false, {}},
       "Cannot determine a candidate process path.",
       1},
      {"ordinary process: its mappings are not asked for",
       {7, "tool.exe", true, In(sibling_, "tool.exe"), false, Files{In(root_, "tool.exe")}},
       "",
       0},
      {"loader mapping from an unresolvable directory inside ROOT",
       {7, "tool.exe", true, loader, true, Files{In(missing_in_root, "tool.exe")}},
       kCannotOpen,
       1},
      {"loader mapping from an unresolvable directory elsewhere",
       {7, "tool.exe", true, loader, true, Files{In(missing_elsewhere, "tool.exe")}},
       "",
       1},
      {"candidate loader mapping from an unresolvable directory elsewhere",
       {7, "vedit.exe", true, loader, true, Files{In(missing_elsewhere, "lib.dll")}},
       kCannotOpen,
       1},
      {"loader mapping a file of a drive root",
       {7, "tool.exe", true, loader, true, Files{drive_root + "memfd:wine (deleted)"}},
       "",
       1},
  };
  for (const auto& c : cases) {
    FakeSnapshot snapshot({c.process});
    EXPECT_EQ(Walk(snapshot), c.expected) << c.what;
    EXPECT_EQ(snapshot.MapsReads(), c.maps_reads) << c.what;
  }
}

// Each directory of mapped files is resolved once in a walk; whether its
// failure blocks is still a question for each process.
TEST_F(OfflineWalk, MappedDirectoriesAreJudgedForEveryProcess) {
  const std::string loader = In(sibling_, "loader");
  const std::string missing = base_.File("missing");
  FakeSnapshot snapshot({
      {5, "tool.exe", true, loader, true, std::vector<std::string>{In(missing, "a.dll")}},
      {6, "tool.exe", true, loader, true, std::nullopt},
      {7, "vis.exe", true, loader, true, std::vector<std::string>{In(missing, "b.dll")}},
  });
  EXPECT_EQ(Walk(snapshot), kCannotOpen);
  // All three were opened, so the refusal came from process 7 and not from an earlier one.
  EXPECT_EQ(snapshot.Opened(), (std::vector<std::uint32_t>{5, 6, 7}));
}

TEST_F(OfflineWalk, ImageWithoutADirectoryIsNotTakenFromTheCurrentDirectory) {
  const fs::path saved = fs::current_path();
  // With ROOT as the current directory, an empty directory text taken as "here" would land in ROOT
  // and refuse the walk.
  fs::current_path(root_);
  FakeSnapshot snapshot({{7, "tool.exe", true, "tool.exe"}});
  const std::string failure = Walk(snapshot);
  // Restored before the check, so later tests and the removal of the temporary directory do not
  // meet a changed current directory.
  fs::current_path(saved);
  EXPECT_EQ(failure, "");
}

TEST_F(OfflineWalk, ImageInADriveRootLiesInThatRootOnly) {
  const std::string drive_root = fs::path(root_).root_path().string();
  // The directory of this image is the drive root including its delimiter. On Windows, C: without
  // it would mean the current directory of that drive, which the next lines set to ROOT, and the
  // walk would refuse.
  const std::string image = drive_root + "memfd:idle (deleted)";
  const fs::path saved = fs::current_path();
  fs::current_path(root_);
  FakeSnapshot inside_other_root({{7, "tool.exe", true, image}});
  const std::string failure = Walk(inside_other_root);
  fs::current_path(saved);
  EXPECT_EQ(failure, "");

  // The opposite case: when ROOT is the drive root itself, an image directly in it must be
  // recognised as running from ROOT.
  FakeSnapshot in_drive_root({{7, "tool.exe", true, drive_root + "tool.exe"}});
  EXPECT_EQ(Walk(in_drive_root, ResolveRoot(drive_root)), kRunning);
}

TEST_F(OfflineWalk, RootThatNoLongerResolvesPassesTheFailureOn) {
  // Never created, so the image's directory cannot be resolved. Its text equals ROOT, which is
  // enough to let the failure through even though tool.exe is no candidate.
  const std::string gone = base_.File("gone");
  FakeSnapshot snapshot({{7, "tool.exe", true, In(gone, "tool.exe")}});
  EXPECT_EQ(Walk(snapshot, gone), kCannotOpen);
}

TEST_F(OfflineWalk, OwnProcessAndProcessZeroAreNeverExamined) {
  // Either of the first two would refuse if examined: the entry with id 0 is a candidate that does
  // not open, and the one with kOwnId has its image in ROOT. The third is harmless and shows that
  // the walk goes on past them.
  FakeSnapshot snapshot({
      {0, "velkor.exe", false, {}},
      {kOwnId, "velkor.exe", true, In(root_, "velkor.exe")},
      {8, "tool.exe", true, In(sibling_, "tool.exe")},
  });
  EXPECT_EQ(Walk(snapshot), "");
  EXPECT_EQ(snapshot.Opened(), std::vector<std::uint32_t>{8});
}

TEST_F(OfflineWalk, SkippedProcessesDoNotEndTheWalk) {
  // The first four pass for different reasons: not openable, no image path, an unresolvable
  // directory outside ROOT, and an image in the sibling. The fifth lies in ROOT/bin and has to be
  // reached for the walk to refuse.
  FakeSnapshot snapshot({
      {5, "system.exe", false, {}},
      {6, "idle.exe", true, {}},
      {7, "tool.exe", true, In(base_.File("missing"), "tool.exe")},
      {8, "other.exe", true, In(sibling_, "other.exe")},
      {9, "tool.exe", true, In(In(root_, "bin"), "tool.exe")},
  });
  EXPECT_EQ(Walk(snapshot), kRunning);
  EXPECT_EQ(snapshot.Opened(), (std::vector<std::uint32_t>{5, 6, 7, 8, 9}));
}

// A list that cannot be read to its end proves nothing, so each kind of failure must refuse. A
// process is checked before the next one is fetched, so a blocking entry is reported ahead of the
// broken end that follows it.
TEST_F(OfflineWalk, SnapshotFailures) {
  const std::vector<FakeProcess> harmless = {{5, "tool.exe", true, In(sibling_, "tool.exe")}};
  const std::vector<FakeProcess> blocking = {{5, "tool.exe", true, In(root_, "tool.exe")}};
  const struct {
    const char* what;
    std::vector<FakeProcess> processes;
    SnapshotStep end;
    bool first_fails;
    const char* expected;
  } cases[] = {
      {"first entry unreadable", harmless, SnapshotStep::kEndOfList, true,
       "Cannot read the process snapshot."},
      {"empty snapshot", {}, SnapshotStep::kEndOfList, false, "Cannot read the process snapshot."},
      {"walk ends early", harmless, SnapshotStep::kFailed, false,
       "Process enumeration ended unexpectedly."},
      {"blocking entry before the early end", blocking, SnapshotStep::kFailed, false, kRunning},
      {"walk reaches the end of the list", harmless, SnapshotStep::kEndOfList, false, ""},
  };
  for (const auto& c : cases) {
    FakeSnapshot snapshot(c.processes, c.end, c.first_fails);
    EXPECT_EQ(Walk(snapshot), c.expected) << c.what;
  }
  // A null pointer stands for a snapshot that could not be taken; it is refused before any entry
  // is read.
  EXPECT_EQ(ErrorOf([&] { RequireOfflineIn(root_, nullptr, kOwnId); }),
            "Cannot enumerate processes.");
}

// The real process list, with copies of the idle helper running from chosen
// places. Each test names its copies apart, so that tests running side by
// side never meet each other's helpers as candidates.
class OfflineProcesses : public ::testing::Test {
 protected:
  OfflineProcesses() {
    fs::create_directories(base_.Path() / "bbs" / "bin");
    fs::create_directories(base_.Path() / "bbs2");
    root_ = ResolveRoot(base_.File("bbs"));
  }

  TempDir base_;
  std::string root_;
};

TEST_F(OfflineProcesses, ProgramRunningFromRootBlocksUntilItStops) {
  // The walk has to pass before the helper starts, or the refusal below could come from some other
  // process.
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), "");
  {
    // The helper lives only within these braces, so the last check runs after it has stopped.
    RunningProgram server(platform::JoinPath(root_, "idle-root.exe"));
    EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), kRunning);
  }
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), "");
}

TEST_F(OfflineProcesses, ProgramBelowRootUnderAnyNameBlocks) {
  // The name is no Velkor program name and names no file directly in ROOT, so the directory of the
  // image alone causes the refusal.
  RunningProgram tool(platform::JoinPath(platform::JoinPath(root_, "bin"), "idle-bin-x.exe"));
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), kRunning);
}

TEST_F(OfflineProcesses, ProgramInSiblingSharingRootsPrefixDoesNotBlock) {
  RunningProgram other(platform::JoinPath(ResolveRoot(base_.File("bbs2")), "idle-sibling.exe"));
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), "");
  // The same helper blocks its own directory, which shows that it was running and visible when the
  // walk over the other root passed.
  EXPECT_EQ(ErrorOf([&] { RequireOffline(ResolveRoot(base_.File("bbs2"))); }), kRunning);
}

// The dynamic linker run as a command maps the program it runs, so that the
// process's image is the linker.
TEST_F(OfflineProcesses, ProgramThatTheDynamicLinkerRunsBlocksOnlyFromRoot) {
  // A text here is the reason why this launch cannot be used on this system, and becomes the skip
  // message; empty means it can.
  const std::string unavailable = testing::LaunchUnavailable(Launch::kDynamicLinker);
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  {
    // Stopped at the end of the braces, so the refusal below can only come from the second helper.
    RunningProgram other(platform::JoinPath(ResolveRoot(base_.File("bbs2")), "idle-ld-sibling"),
                         Launch::kDynamicLinker);
    EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), "");
  }
  RunningProgram tool(platform::JoinPath(platform::JoinPath(root_, "bin"), "idle-ld-bin"),
                      Launch::kDynamicLinker);
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), kRunning);
}

// A loader that the port does not know by name is looked into for candidates
// that run under another name than their image's: here a copy of the dynamic
// linker, started through a link named like the file in ROOT it runs.
TEST_F(OfflineProcesses, CandidateThatAnUnknownLoaderRunsBlocks) {
  const std::string unavailable = testing::LaunchUnavailable(Launch::kDynamicLinker);
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  // The linker copy lies in the sibling, so the image path gives no reason to refuse. The link
  // carries the name idle-unknown, which is also a file directly in ROOT, and that makes the
  // process a candidate whose mappings are read; they lead to the program in ROOT.
  const std::string sibling = ResolveRoot(base_.File("bbs2"));
  const std::string runner = platform::JoinPath(sibling, "runner");
  fs::copy_file(testing::LoaderOf(Launch::kDynamicLinker), runner);
  // The copy must be executable to be started; add keeps the permissions it already has.
  fs::permissions(runner, fs::perms::owner_all, fs::perm_options::add);
  const std::string link = platform::JoinPath(sibling, "idle-unknown");
  fs::create_symlink(runner, link);
  RunningProgram tool(platform::JoinPath(root_, "idle-unknown"), Launch::kDynamicLinker, link);
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), kRunning);
}

TEST_F(OfflineProcesses, OwnProcessNeverBlocks) {
  RunningProgram self(platform::JoinPath(root_, "idle-self.exe"));
  // Walking the real list as if the helper were this process.
  const std::unique_ptr<platform::ProcessSnapshot> snapshot = platform::TakeProcessSnapshot();
  ASSERT_NE(snapshot, nullptr);
  // The helper runs from ROOT but its id is given as the caller's own, so the walk skips it and
  // passes.
  EXPECT_EQ(ErrorOf([&] { RequireOfflineIn(root_, snapshot.get(), self.Id()); }), "");
  // With the test's real id the same helper refuses the walk, so the pass above was due to the id
  // alone.
  EXPECT_EQ(ErrorOf([&] { RequireOffline(root_); }), kRunning);
}

}  // namespace
}  // namespace corvane
