// A ROOT or file argument whose path holds a control character is refused by
// every program with one line, before anything is read: the programs print
// paths inside Key=value lines, and a POSIX directory such as
// $'/tmp/x\nBackup=/etc/passwd' would otherwise end the line and forge the
// next one. POSIX names can hold such characters, and the table runs on a
// real installation in such a directory; Windows names cannot, so there the
// arguments name nothing, and the refusal comes first all the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "support/build_facts.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::RunChild;

constexpr const char* kRefusal = "Path must not contain control characters.";

bool NamesCanHoldControlCharacters() { return !platform::IsPathDelimiter('\\'); }

class ControlCharacterPath : public ::testing::Test {
 protected:
  // base/"x\nBackup=/etc/passwd" holds an installation (POSIX); base/"ok" holds
  // another one for the file arguments.
  std::string Injected() const { return base_.File("x\nBackup=/etc/passwd"); }
  std::string Ok() const { return base_.File("ok"); }
  std::string InInjected(const std::string& relative) const {
    return platform::JoinPath(Injected(), relative);
  }

  void SetUp() override {
    if (NamesCanHoldControlCharacters()) {
      injected_.emplace(testing::InstallationOptions{.root = Injected()});
      // A directory link with a plain name that leads to it.
      fs::create_directory_symlink(Injected(), base_.File("plain-link"));
    }
    testing::WriteFileText(base_.File("ok-request.ini"), "Port=2323\r\n");
  }

  testing::TempDir base_;
  std::optional<testing::Installation> injected_;
  testing::Installation ok_{testing::InstallationOptions{.root = Ok()}};
};

TEST_F(ControlCharacterPath, EveryProgramRefusesWithOneLineAndTouchesNothing) {
  struct Case {
    std::string program;
    Arguments args;
  };
  const std::string records = InInjected("docs/records.112");
  std::vector<Case> cases = {
      {"corvane", {"inspect", Injected()}},
      {"corvane", {"get", Injected(), "BBSName"}},
      {"corvane", {"profile", Injected()}},
      {"corvane", {"check-offline", Injected()}},
      {"corvane", {"set", Injected(), "BBSName", "New"}},
      {"corvane", {"set", Injected(), "BBSName", "New", "--apply"}},
      {"corvane", {"list", Injected(), "velkor.dat"}},
      {"corvane", {"restore", Ok(), InInjected("backups/corvane-velkor-x.dat"), "--apply"}},
      {"corvane", {"--hash", InInjected("velkor.dat")}},
      {"corvane", {"set-server", Ok(), "TELNET", base_.File("bad\x1b[2Jrequest.ini"), "--apply"}},
      {"corvane-layout", {records}},
      {"corvane-layout", {"--diff", records, base_.File("ok/docs/records.112")}},
      {"corvane-layout", {"--qualify", Injected()}},
      {"corvane-preview", {"set", Injected(), "BBSName", "New"}},
      {"corvane-backups", {Injected()}},
      {"corvane-backups", {Injected(), "prune", "1", "--apply"}},
      {"corvane-backups", {Injected(), "log"}},
      {"corvane-state", {"export", Injected()}},
      {"corvane-state", {Injected(), base_.File("ok-request.ini"), "--apply"}},
      {"corvane-state", {Ok(), base_.File("bad\x1b[2Jnode.state"), "--apply"}},
      {"corvane-state", {"recover", Injected(), "--apply"}},
      {"corvane-make-demo", {base_.File("demo\x1b[2J")}},
  };
  // Every program of the build is among them.
  for (const std::string& program : testing::BuiltPrograms()) {
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                            [&](const Case& c) { return c.program == program; }))
        << "no control-character case for the program " << program;
  }
  if (NamesCanHoldControlCharacters()) {
    // The argument is plain; the directory it resolves to is not.
    cases.push_back({"corvane", {"set", base_.File("plain-link"), "BBSName", "New", "--apply"}});
    cases.push_back({"corvane-layout", {"--qualify", base_.File("plain-link")}});
  }
  for (const Case& c : cases) {
    std::string line = c.program;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    const testing::Tree before = testing::SnapshotTree(base_.Path().string());
    const CommandResult result = RunChild(c.program, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.program + ": " + kRefusal + "\r\n");
    testing::ExpectSameTree(before, testing::SnapshotTree(base_.Path().string()));
  }
}

TEST_F(ControlCharacterPath, EveryControlCharacterCountsAndNoOtherByte) {
  // (A NUL byte cannot reach a program through its arguments.)
  for (int code : {1, 9, 10, 13, 27, 31, 127}) {
    const std::string name = base_.File(std::string("dir") + static_cast<char>(code));
    const CommandResult result = testing::RunInProcess({"profile", name});
    EXPECT_EQ(result.err, testing::ErrorLine(kRefusal)) << code;
  }
  // A space, a non-ASCII byte and the highest byte are ordinary characters:
  // such a directory that does not exist is refused as such.
  for (const std::string suffix : {" ", "\xe9", "\xff"}) {
    const CommandResult result = testing::RunInProcess({"profile", base_.File("absent" + suffix)});
    EXPECT_EQ(result.err, testing::ErrorLine("Cannot resolve the existing directory.")) << suffix;
  }
}

}  // namespace
}  // namespace corvane
