// I/O faults under the real program: strace fails one chosen system call of a
// `set --apply` (a write or flush with ENOSPC or EIO, the rename, an open or
// read of the target), so the shipped binary needs no fault hook of its own.
// Each refusal must print exactly the message of its step and leave the files
// as the commit's lifecycle table says, and the next commit must go through.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hash/sha256.h"
#include "install/root.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/system_text.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/temp_dir.h"
#include "write/target_rules.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ErrorLine;
using testing::RunChild;

// A file of the backup set after the refusal.
enum class Kept { kAbsent, kEmpty, kWhole };
enum class TargetAfter { kOld, kNew };

constexpr std::array<Kept, 3> kNoBackup = {Kept::kAbsent, Kept::kAbsent, Kept::kAbsent};
constexpr std::array<Kept, 3> kWholeBackup = {Kept::kWhole, Kept::kWhole, Kept::kWhole};

struct IoFault {
  const char* name;
  const char* call;     // the system call that fails
  const char* error;    // with this errno
  int when;             // at its when-th call ...
  bool on_target;       // ... counting only calls on velkor.dat
  const char* message;  // the refusal; nullptr: velkor.dat cannot be opened
  TargetAfter target;
  std::array<Kept, 3> backup;  // the copy, its ".sha256", its ".target"
  bool lock_file;
};

void PrintTo(const IoFault& fault, std::ostream* os) { *os << fault.name; }

const char* const kWriteFailed = "Protected file write failed.";
const char* const kSyncFailed = "Protected file synchronization failed.";
const char* const kReplaceFailed = "Atomic DAT replacement failed. Backup retained.";
// Followed by the backup copy's path and ".".
const char* const kNotDurable =
    "DAT replaced, but the replacement could not be made durable. Backup retained: ";

std::string StracePath() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (fs::exists(path)) return path;
  }
  return "";
}

// strace's options before those of a fault: follow, let untraced calls
// run at full speed, print nothing of its own. A sanitizer build checks all
// but leaks under strace: the leak checker cannot run under ptrace.
Arguments TraceOptions(const std::string& log = "/dev/null") {
  return {"-f", "--seccomp-bpf", "-qq", "-o", log, "-E", "ASAN_OPTIONS=detect_leaks=0"};
}

// Why faults cannot be injected here; empty when they can.
const std::string& InjectionUnavailable() {
  static const std::string reason = [] {
    if (platform::IsPathDelimiter('\\')) {
      return std::string("faults are injected into the system calls of the POSIX build");
    }
    const std::string strace = StracePath();
    if (strace.empty()) return std::string("strace is not installed");
    Arguments args = TraceOptions();
    for (const char* arg : {"-e", "trace=none", "--"}) args.push_back(arg);
    args.push_back(testing::BuiltProgramPath("corvane"));
    args.push_back("--help");
    const testing::CommandResult probe = RunChild(strace, args);
    if (probe.status != 0 || probe.out.empty()) {
      return "strace cannot trace the program here (is ptrace permitted?): " + probe.err;
    }
    return std::string();
  }();
  return reason;
}

// The writes the program makes before the commit's first one: none in an
// ordinary build, a few into pipes of its own in a sanitizer build. The
// faults count the commit's writes from there.
int WritesBeforeTheCommit() {
  static const int count = [] {
    const testing::Installation scratch;
    const testing::TempDir log_dir;
    const std::string log = log_dir.File("trace");
    Arguments args = TraceOptions(log);
    for (const char* arg : {"-y", "-e", "trace=write", "--"}) args.push_back(arg);
    for (const std::string& arg :
         {testing::BuiltProgramPath("corvane"), std::string("set"), ResolveRoot(scratch.Root()),
          std::string("BBSName"), std::string("Calibration"), std::string("--apply")}) {
      args.push_back(arg);
    }
    RunChild(StracePath(), args);
    std::istringstream lines(testing::ReadFileTextForTest(log));
    int before = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("write(") == std::string::npos) continue;
      if (line.find("/backups/") != std::string::npos) return before;
      ++before;
    }
    return 0;  // no commit seen: the faults then fail with what they find
  }();
  return count;
}

// A qualified installation, the bytes of its velkor.dat before and after the
// `set` that the faults interrupt, and what the commit leaves in it.
class RealBinaryFaultTest : public ::testing::Test {
 protected:
  Arguments SetArgs(const std::string& value) const {
    return {"set", root_, "BBSName", value, "--apply"};
  }

  std::string Target() const { return platform::JoinPath(root_, "velkor.dat"); }
  std::string Backups() const { return platform::JoinPath(root_, "backups"); }

  std::vector<std::string> NamesIn(const std::string& directory) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The refusal of `result`, then the files as a refusal at that step leaves
  // them, then a commit without a fault that goes through (the lock is
  // released and nothing left behind blocks it).
  void ExpectRefusal(const testing::CommandResult& result, const std::string& message,
                     TargetAfter target, const std::array<Kept, 3>& backup, bool lock_file) {
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ErrorLine(message));

    EXPECT_EQ(install_.ReadFile("velkor.dat"), target == TargetAfter::kOld ? old_ : new_);
    ExpectBackupFiles(backup);
    for (const std::string& name : NamesIn(root_)) {
      EXPECT_FALSE(name.starts_with(".corvane-") && name.ends_with(".new")) << name;
    }
    EXPECT_EQ(fs::exists(platform::JoinPath(root_, ".corvane.lock")), lock_file);

    const testing::CommandResult next = RunChild("corvane", SetArgs("Later"));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(install_.ReadFile("velkor.dat"), install_.ConfigWithName("Later"));
  }

  void ExpectBackupFiles(const std::array<Kept, 3>& backup) {
    const std::vector<std::string> names = NamesIn(Backups());
    const std::size_t present = static_cast<std::size_t>(
        std::count_if(backup.begin(), backup.end(), [](Kept k) { return k != Kept::kAbsent; }));
    ASSERT_EQ(names.size(), present) << ::testing::PrintToString(names);
    if (present == 0) return;
    const std::string copy = names.front();  // the copy sorts before its sidecars
    ASSERT_TRUE(copy.starts_with("corvane-velkor-") && copy.ends_with(".dat")) << copy;
    const std::array<std::pair<std::string, Bytes>, 3> whole = {{
        {copy, old_},
        {copy + ".sha256", BytesOf(Sha256Hex(old_) + "  " + copy + "\r\n")},
        {copy + ".target", BytesOf("velkor.dat\r\n")},
    }};
    for (std::size_t i = 0; i < whole.size(); ++i) {
      const std::string path = platform::JoinPath(Backups(), whole[i].first);
      switch (backup[i]) {
        case Kept::kAbsent:
          EXPECT_FALSE(fs::exists(path)) << path;
          break;
        case Kept::kEmpty:
          EXPECT_EQ(testing::ReadFileBytesForTest(path), Bytes{}) << path;
          break;
        case Kept::kWhole:
          EXPECT_EQ(testing::ReadFileBytesForTest(path), whole[i].second) << path;
          break;
      }
    }
  }

  testing::Installation install_;
  std::string root_ = ResolveRoot(install_.Root());
  Bytes old_ = install_.Config();
  Bytes new_ = install_.ConfigWithName("Changed");
};

class IoFaultTest : public RealBinaryFaultTest, public ::testing::WithParamInterface<IoFault> {
 protected:
  void SetUp() override {
    if (!InjectionUnavailable().empty()) GTEST_SKIP() << InjectionUnavailable();
  }
};

TEST_P(IoFaultTest, RefusesWithTheMessageOfItsStepAndLeavesTheFilesOfThatStep) {
  const IoFault& fault = GetParam();
  Arguments args = TraceOptions();
  if (fault.on_target) {
    args.push_back("-P");
    args.push_back(Target());
  }
  const std::string call = fault.call;
  const int when = fault.when + (call == "write" ? WritesBeforeTheCommit() : 0);
  for (const std::string& arg :
       {std::string("-e"), "trace=" + call, std::string("-e"),
        "inject=" + call + ":error=" + fault.error + ":when=" + std::to_string(when),
        std::string("--")}) {
    args.push_back(arg);
  }
  args.push_back(testing::BuiltProgramPath("corvane"));
  for (const std::string& arg : SetArgs("Changed")) args.push_back(arg);

  const testing::CommandResult result = RunChild(StracePath(), args);

  std::string message =
      fault.message ? fault.message
                    : platform::OpenFailureMessage(Target(), platform::SystemErrorText(EACCES));
  if (fault.message == kNotDurable) {
    const std::vector<std::string> backups = NamesIn(Backups());
    ASSERT_FALSE(backups.empty());
    message += platform::JoinPath(Backups(), backups.front()) + ".";  // the copy sorts first
  }
  ExpectRefusal(result, message, fault.target, fault.backup, fault.lock_file);
}

constexpr auto kOld = TargetAfter::kOld;
constexpr auto kNew = TargetAfter::kNew;
constexpr Kept kAbsent = Kept::kAbsent;
constexpr Kept kEmpty = Kept::kEmpty;
constexpr Kept kWhole = Kept::kWhole;

// The writes of a commit, in order: the copy, the digest sidecar, the target
// sidecar, the temporary file. The flushes: each of them, then its
// directory; then the root once more after the rename. The target is opened
// by the command's own read, then by the guard, the inspection reread, the
// identity check at the path, the digest recheck and the verification; the
// reads are those of the command, the reread, the recheck and the
// verification.
INSTANTIATE_TEST_SUITE_P(
    EachStep, IoFaultTest,
    ::testing::Values(IoFault{"CopyWriteDiskFull",
                              "write",
                              "ENOSPC",
                              1,
                              false,
                              kWriteFailed,
                              kOld,
                              {kEmpty, kAbsent, kAbsent},
                              true},
                      IoFault{"DigestSidecarWriteIoError",
                              "write",
                              "EIO",
                              2,
                              false,
                              kWriteFailed,
                              kOld,
                              {kWhole, kEmpty, kAbsent},
                              true},
                      IoFault{"TargetSidecarWriteDiskFull",
                              "write",
                              "ENOSPC",
                              3,
                              false,
                              kWriteFailed,
                              kOld,
                              {kWhole, kWhole, kEmpty},
                              true},
                      IoFault{"TemporaryWriteDiskFull", "write", "ENOSPC", 4, false, kWriteFailed,
                              kOld, kWholeBackup, true},
                      IoFault{"CopyFlushIoError",
                              "fsync",
                              "EIO",
                              1,
                              false,
                              kSyncFailed,
                              kOld,
                              {kWhole, kAbsent, kAbsent},
                              true},
                      IoFault{"BackupsDirectoryFlushDiskFull",
                              "fsync",
                              "ENOSPC",
                              2,
                              false,
                              kSyncFailed,
                              kOld,
                              {kWhole, kAbsent, kAbsent},
                              true},
                      IoFault{"DigestSidecarFlushIoError",
                              "fsync",
                              "EIO",
                              3,
                              false,
                              kSyncFailed,
                              kOld,
                              {kWhole, kWhole, kAbsent},
                              true},
                      IoFault{"TargetSidecarFlushIoError", "fsync", "EIO", 5, false, kSyncFailed,
                              kOld, kWholeBackup, true},
                      IoFault{"TemporaryFlushDiskFull", "fsync", "ENOSPC", 7, false, kSyncFailed,
                              kOld, kWholeBackup, true},
                      IoFault{"RootFlushAfterTheTemporaryIoError", "fsync", "EIO", 8, false,
                              kSyncFailed, kOld, kWholeBackup, true},
                      IoFault{"RootFlushAfterTheRenameIoError", "fsync", "EIO", 9, false,
                              kNotDurable, kNew, kWholeBackup, true},
                      IoFault{"RenameIoError", "rename", "EIO", 1, false, kReplaceFailed, kOld,
                              kWholeBackup, true},
                      IoFault{"BackupsDirectoryDiskFull", "mkdir", "ENOSPC", 1, false,
                              "Cannot create backup directory.", kOld, kNoBackup, true},
                      IoFault{"TargetUnreadableForTheCommand", "openat", "EACCES", 1, true, nullptr,
                              kOld, kNoBackup, false},
                      IoFault{"TargetUnreadableForTheGuard", "openat", "EACCES", 2, true,
                              "Cannot acquire the DAT read/replace guard.", kOld, kNoBackup, true},
                      IoFault{"TargetUnreadableForTheReread", "openat", "EACCES", 3, true, nullptr,
                              kOld, kNoBackup, true},
                      IoFault{"TargetUnreadableAtTheIdentityCheck", "openat", "EACCES", 4, true,
                              "DAT identity changed before commit.", kOld, kWholeBackup, true},
                      IoFault{"TargetUnreadableForTheRecheck", "openat", "EACCES", 5, true, nullptr,
                              kOld, kWholeBackup, true},
                      IoFault{"TargetUnreadableForTheVerification", "openat", "EACCES", 6, true,
                              nullptr, kNew, kWholeBackup, true},
                      IoFault{"TargetReadIoErrorForTheCommand", "pread64", "EIO", 1, true,
                              "Stream read error", kOld, kNoBackup, false},
                      IoFault{"TargetReadIoErrorInTheReread", "pread64", "EIO", 2, true,
                              "Stream read error", kOld, kNoBackup, true},
                      IoFault{"TargetReadIoErrorInTheRecheck", "pread64", "EIO", 3, true,
                              "Stream read error", kOld, kWholeBackup, true},
                      IoFault{"TargetReadIoErrorInTheVerification", "pread64", "EIO", 4, true,
                              "Stream read error", kNew, kWholeBackup, true}),
    [](const ::testing::TestParamInfo<IoFault>& param_info) {
      return std::string(param_info.param.name);
    });

// Puts the permission bits of a directory back however the test ends, so
// that the temporary installation can be removed.
class PermissionsRestorer {
 public:
  explicit PermissionsRestorer(std::string path)
      : path_(std::move(path)), saved_(fs::status(path_).permissions()) {}
  ~PermissionsRestorer() {
    std::error_code error;
    fs::permissions(path_, saved_, error);
  }
  PermissionsRestorer(const PermissionsRestorer&) = delete;
  PermissionsRestorer& operator=(const PermissionsRestorer&) = delete;

 private:
  std::string path_;
  fs::perms saved_;
};

bool CanCreateFileIn(const std::string& directory) {
  const std::string probe = platform::JoinPath(directory, "probe");
  const bool created = static_cast<bool>(std::ofstream(probe));
  std::error_code error;
  fs::remove(probe, error);
  return created;
}

class ReadOnlyBackupsTest : public RealBinaryFaultTest {};

TEST_F(ReadOnlyBackupsTest, RefusesBeforeTheFirstBackupFile) {
  if (platform::IsPathDelimiter('\\')) {
    GTEST_SKIP() << "permission bits make the directory read-only in the POSIX build";
  }
  fs::create_directory(Backups());
  PermissionsRestorer restorer(Backups());
  fs::permissions(Backups(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);

  // A privileged user writes into any directory; the program then runs
  // without the capabilities that override permission bits.
  std::string program = "corvane";
  Arguments args = SetArgs("Changed");
  if (CanCreateFileIn(Backups())) {
    const std::string setpriv = "/usr/bin/setpriv";
    const Arguments drop = {"--bounding-set=-dac_override,-dac_read_search", "--"};
    const std::string probe = platform::JoinPath(Backups(), "probe");
    Arguments touch = drop;
    touch.push_back("/usr/bin/touch");
    touch.push_back(probe);
    if (!fs::exists(setpriv) || RunChild(setpriv, touch).status == 0 || fs::exists(probe)) {
      GTEST_SKIP() << "running with permission overrides that setpriv cannot drop here";
    }
    args.insert(args.begin(), testing::BuiltProgramPath("corvane"));
    args.insert(args.begin(), drop.begin(), drop.end());
    program = setpriv;
  }

  const testing::CommandResult result = RunChild(program, args);

  fs::permissions(Backups(), fs::perms::owner_all, fs::perm_options::add);
  ExpectRefusal(result, "Cannot create a protected new file.", kOld, kNoBackup, true);
}

}  // namespace
}  // namespace corvane
