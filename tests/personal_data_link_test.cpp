// A DAT file of the data directory that is another name of a file of
// personal data: a symbolic link to users.dat (or to a users.dat elsewhere)
// or a hard link of callers.dat. Every read of it is refused with the
// personal-data message before a byte of it reaches the output, however the
// file was reached: list, get-archive, the read of set-server, and in
// corvane-state the export of one file or of all and the plan of a document.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "install/root.h"
#include "platform/path_text.h"
#include "preview/preview_program.h"
#include "support/command.h"
#include "support/installation_checks.h"
#include "support/record_bytes.h"
#include "support/state_root.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;

enum class Link { kSymbolic, kSymbolicElsewhere, kHard };

// Which program runs a read; each error line carries the program's name.
enum class Program { kCorvane, kPreview, kState };

CommandResult RunRead(Program program, const Arguments& args) {
  switch (program) {
    case Program::kPreview:
      return testing::RunEntry(
          [&](Output& out, Output& err) { return RunPreviewProgram(args, out, err); });
    case Program::kState:
      return testing::RunState(args);
    case Program::kCorvane:
      break;
  }
  return testing::RunInProcess(args);
}

std::string ErrorLineOf(Program program, const std::string& message) {
  const char* names[] = {"corvane: ", "corvane-preview: ", "corvane-state: "};
  return names[static_cast<int>(program)] + message + "\r\n";
}

struct LinkedRead {
  const char* name;
  const char* linked;    // the file that is the link, relative to ROOT
  const char* personal;  // the file of personal data it names
  Program program;
  bool in_document;  // the refusal names the document's line 1 first
  // The arguments, given the root and a directory for request files.
  std::function<Arguments(const std::string& root, const testing::TempDir& files)> args;
};

void PrintTo(const LinkedRead& read, std::ostream* os) { *os << read.name; }

class PersonalDataLinkTest : public ::testing::TestWithParam<std::tuple<Link, LinkedRead>> {
 protected:
  // `linked` made the link `link` to a file of personal data in the data
  // directory (or elsewhere) that a read would print as the linked file's
  // fields: a copy of velkor.dat for velkor.dat, server records for the
  // others. False (with the reason in `why`) where the system makes none.
  bool MakeLink(Link link, const std::string& linked, const std::string& personal,
                std::string& why) {
    const fs::path data = state_.Install().DataDir();
    const fs::path at = fs::path(state_.Root()) / linked;
    const fs::path target =
        link == Link::kSymbolicElsewhere ? fs::path(elsewhere_.File(personal)) : data / personal;
    testing::WriteFileBytes(target.string(),
                            linked == "velkor.dat"
                                ? state_.Install().Config()
                                : testing::ServerRecord({.protocol = "SSH", .port = 22}));
    std::error_code error;
    fs::remove(at, error);
    if (link == Link::kHard) {
      fs::create_hard_link(target, at, error);
    } else {
      fs::create_symlink(target, at, error);
    }
    if (error) why = error.message();
    return !error;
  }

  testing::StateRoot state_;
  testing::TempDir elsewhere_;
  testing::TempDir files_;
};

TEST_P(PersonalDataLinkTest, EveryReadRefusesIt) {
  const auto& [link, read] = GetParam();
  std::string why;
  if (!MakeLink(link, read.linked, read.personal, why)) {
    GTEST_SKIP() << "no such link can be made here: " << why;
  }
  const std::string root = ResolveRoot(state_.Root());
  const Arguments args = read.args(root, files_);
  const testing::Tree before = testing::SnapshotTree(state_.Root());

  const CommandResult result = RunRead(read.program, args);

  const std::string message =
      (read.in_document ? files_.File("request.txt") + " line 1: " : std::string()) +
      read.personal + " holds personal data and is not accessible.";
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ErrorLineOf(read.program, message));
  testing::ExpectSameTree(before, testing::SnapshotTree(state_.Root()));
}

std::string RequestFile(const testing::TempDir& files, const std::string& text) {
  const std::string path = files.File("request.txt");
  testing::WriteFileText(path, text);
  return path;
}

// The reads, as a table outside the macro, whose arguments split at commas.
std::vector<LinkedRead> Reads() {
  return {LinkedRead{"List", "data/servers.dat", "users.dat", Program::kCorvane, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"list", root, "servers.dat"};
                     }},
          LinkedRead{"ListOfCallers", "data/protocol.dat", "callers.dat", Program::kCorvane, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"list", root, "protocol.dat", "Key"};
                     }},
          LinkedRead{"ListOfTheConfiguration", "velkor.dat", "users.dat", Program::kCorvane, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"list", root, "velkor.dat"};
                     }},
          LinkedRead{"GetOfAField", "velkor.dat", "callers.dat", Program::kCorvane, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"get", root, "SysopName"};
                     }},
          LinkedRead{"ExportOfTheConfiguration", "velkor.dat", "users.dat", Program::kState, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"export", root, "velkor.dat"};
                     }},
          LinkedRead{"GetArchive", "data/archive.dat", "users.dat", Program::kCorvane, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"get-archive", root, "ZIP", "All"};
                     }},
          LinkedRead{"SetServerPlan", "data/servers.dat", "users.dat", Program::kCorvane, false,
                     [](const std::string& root, const testing::TempDir& files) {
                       return Arguments{"set-server", root, "SSH",
                                        RequestFile(files, "[Fields]\r\nPort=2222\r\n")};
                     }},
          LinkedRead{"SetServerPreview", "data/servers.dat", "users.dat", Program::kPreview, false,
                     [](const std::string& root, const testing::TempDir& files) {
                       return Arguments{"set-server", root, "SSH",
                                        RequestFile(files, "[Fields]\r\nPort=2222\r\n")};
                     }},
          LinkedRead{"ExportOfTheFile", "data/servers.dat", "users.dat", Program::kState, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"export", root, "servers.dat"};
                     }},
          LinkedRead{"ExportOfAll", "data/servers.dat", "users.dat", Program::kState, false,
                     [](const std::string& root, const testing::TempDir&) {
                       return Arguments{"export", root};
                     }},
          LinkedRead{"PlanOfADocument", "data/servers.dat", "users.dat", Program::kState, true,
                     [](const std::string& root, const testing::TempDir& files) {
                       return Arguments{
                           root, RequestFile(files,
                                             "[set-record servers.dat]\r\n[Match]\r\nPort=22\r\n"
                                             "[Fields]\r\nPort=2222\r\n")};
                     }}};
}

const char* const kLinkNames[] = {"SymbolicLink", "SymbolicLinkElsewhere", "HardLink"};

INSTANTIATE_TEST_SUITE_P(
    EachLinkAndRead, PersonalDataLinkTest,
    ::testing::Combine(::testing::Values(Link::kSymbolic, Link::kSymbolicElsewhere, Link::kHard),
                       ::testing::ValuesIn(Reads())),
    [](const ::testing::TestParamInfo<std::tuple<Link, LinkedRead>>& param_info) {
      return std::string(kLinkNames[static_cast<int>(std::get<0>(param_info.param))]) +
             std::get<1>(param_info.param).name;
    });

}  // namespace
}  // namespace corvane
