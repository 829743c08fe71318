// A call of the POSIX port that fails, injected through the port's table of
// system calls: the input file's reads, the directory listing, the path
// resolution, the walk of /proc and the random bytes of a transaction ID
// fail as the system's would, and the program says so with its own error
// line, changing nothing.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "backups/backups_tool.h"
#include "platform/path_text.h"
#include "support/backup_set_files.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/port_fault.h"

namespace corvane {
namespace {

using testing::PortCall;

enum class Program { kCorvane, kBackups };

struct PortFaultCase {
  const char* name;
  PortCall call;
  const char* on;  // the last name of the path the failing call is on; "" the root's
  int error;
  Program program;
  std::vector<std::string> args;  // "ROOT" stands for the installation's root
  std::string message;            // of the error line; "ROOT" is the resolved root
};

void PrintTo(const PortFaultCase& fault, std::ostream* os) { *os << fault.name; }

const PortFaultCase kCases[] = {
    {"TheReadOfTheConfigurationFile",
     PortCall::kReadAt,
     "velkor.dat",
     EIO,
     Program::kCorvane,
     {"get", "ROOT", "SysopName"},
     "Stream read error"},
    {"TheOpenOfTheConfigurationFile",
     PortCall::kOpen,
     "velkor.dat",
     EACCES,
     Program::kCorvane,
     {"get", "ROOT", "SysopName"},
     "Unable to open file \"ROOT/velkor.dat\": Permission denied"},
    {"TheResolutionOfTheRoot",
     PortCall::kRealpath,
     "",
     EIO,
     Program::kBackups,
     {"ROOT"},
     "Cannot resolve the physical directory."},
    {"TheOpenOfTheBackupsListing",
     PortCall::kOpendir,
     "backups",
     EACCES,
     Program::kBackups,
     {"ROOT"},
     "Cannot list the directory \"ROOT/backups\"."},
    {"TheReadOfTheBackupsListing",
     PortCall::kReaddir,
     "backups",
     EIO,
     Program::kBackups,
     {"ROOT"},
     "Cannot list the directory \"ROOT/backups\"."},
    {"TheWalkOfTheProcesses",
     PortCall::kReaddir,
     "proc",
     EIO,
     Program::kCorvane,
     {"check-offline", "ROOT"},
     "Cannot read the process snapshot."},
    {"TheRandomBytesOfATransactionId",
     PortCall::kGetrandom,
     "",
     EIO,
     Program::kCorvane,
     {"set", "ROOT", "SysopName", "Quill Mara", "--apply"},
     "Cannot allocate a unique transaction ID."},
};

std::string WithRoot(std::string text, const std::string& root) {
  const std::size_t at = text.find("ROOT");
  return at == std::string::npos ? text : text.replace(at, 4, root);
}

class PortFaultTest : public ::testing::TestWithParam<PortFaultCase> {};

TEST_P(PortFaultTest, ReachesTheProgramAsItsErrorLineAndChangesNothing) {
  const PortFaultCase& fault = GetParam();
  testing::Installation install;
  // A listing to fail, and the writer lock's file as an earlier run leaves it
  // (a write takes the lock before it asks for an ID, and the file stays).
  install.WriteFile("backups/notes.txt", BytesOf("kept\r\n"));
  install.WriteFile(".corvane.lock", Bytes{});
  const std::string root = ResolveRoot(install.Root());
  std::vector<std::string> args;
  for (const std::string& arg : fault.args) args.push_back(WithRoot(arg, install.Root()));
  // The root's own name, for the call that resolves it.
  const std::string on = *fault.on == '\0' ? platform::FileNameOf(root) : fault.on;
  const testing::Tree before = testing::SnapshotTree(install.Root());
  testing::CommandResult result;
  {
    const std::unique_ptr<testing::PortFault> failing =
        testing::FailPortCall(fault.call, on, fault.error);
    if (!failing) {
      GTEST_SKIP() << "the Windows port calls Win32 directly; there is no table of calls to "
                      "fail one of";
    }
    result = fault.program == Program::kCorvane ? testing::RunInProcess(args)
                                                : testing::RunBackupsInProcess(args);
    EXPECT_GT(failing->Failed(), 0);
  }
  const std::string message = WithRoot(fault.message, root);
  const std::string line = fault.program == Program::kCorvane ? testing::ErrorLine(message)
                                                              : testing::BackupsErrorLine(message);
  EXPECT_EQ(result.err, line);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 2);
  testing::ExpectSameTree(before, testing::SnapshotTree(install.Root()));
}

// The table the fault put in place goes with it: the same read then passes.
TEST(PortFaultScope, EndsWithTheFault) {
  testing::Installation install;
  const Arguments get = {"get", install.Root(), "SysopName"};
  const testing::CommandResult unfaulted = testing::RunInProcess(get);
  ASSERT_EQ(unfaulted.status, 0) << unfaulted.err;
  {
    const std::unique_ptr<testing::PortFault> failing =
        testing::FailPortCall(PortCall::kOpen, "velkor.dat", EACCES);
    if (!failing) GTEST_SKIP() << "the Windows port has no table of calls to replace";
    EXPECT_EQ(testing::RunInProcess(get).status, 2);
  }
  const testing::CommandResult after = testing::RunInProcess(get);
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, unfaulted.out);
}

INSTANTIATE_TEST_SUITE_P(FailingCalls, PortFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace corvane
