// corvane-make-demo builds into a new or an empty directory only: whatever
// else is at DIR is the user's, refused with one line and left byte for byte.
#include "demo/demo_root.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/command.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs the entry function inside the test process and collects its status and both outputs, so
// that most cases need no built program.
CommandResult RunDemo(const Arguments& args) {
  return RunEntry([&](Output& out, Output& err) { return RunMakeDemo(args, out, err); });
}

// The whole expected error line, for example "corvane-make-demo: PATH is not empty; the demo needs
// a new or empty directory." with CR LF. Comparing it in full also proves that nothing else was
// printed.
std::string Refusal(const std::string& path, const std::string& what) {
  return "corvane-make-demo: " + path + " " + what +
         "; the demo needs a new or empty directory.\r\n";
}

// A made demo is a working installation: corvane inspects it.
void ExpectDemoAt(const std::string& root, const CommandResult& result) {
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, root + "\r\n");
  // Opening the result with a second command shows that the files fit together, which the status
  // of the build alone would not.
  const CommandResult inspect = RunInProcess({"inspect", root});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_TRUE(inspect.out.starts_with("Profile=1.12 A49\r\n")) << inspect.out;
}

TEST(MakeDemo, BuildsIntoANewOrAnEmptyDirectory) {
  const TempDir dir;
  // This path is just a name so far; the program has to create the directory itself.
  const std::string fresh = dir.File("new");
  ExpectDemoAt(fresh, RunDemo({fresh}));
  const std::string empty = dir.File("empty");
  fs::create_directory(empty);
  ExpectDemoAt(empty, RunDemo({empty}));
}

TEST(MakeDemo, RefusesAUsedDirectoryAFileAndALinkAndLeavesThemAsTheyWere) {
  const TempDir dir;
  const std::string used = dir.File("used");
  fs::create_directories(dir.Path() / "used" / "letters");
  WriteFileText(dir.File("used/letters/mine.txt"), "a user's file\r\n");
  WriteFileText(dir.File("used/velkor.dat"), "not a demo\r\n");
  const std::string file = dir.File("file");
  WriteFileText(file, "a file\r\n");
  const struct {
    std::string path;
    std::string what;
  } cases[] = {{used, "is not empty"}, {file, "is not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The snapshot covers the whole temporary directory and not just the refused path, so a stray
    // file written beside it is noticed as well.
    const Tree before = SnapshotTree(dir.Path().string());
    const CommandResult result = RunDemo({c.path});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Refusal(c.path, c.what));
    ExpectSameTree(before, SnapshotTree(dir.Path().string()));
  }

  // A link to an empty directory, and one that leads nowhere, stay links.
  const std::string target = dir.File("target");
  fs::create_directory(target);
  const std::string link = dir.File("link");
  const std::string dangling = dir.File("dangling");
  std::error_code error;
  // The overload with an error code does not throw, so a system that forbids links skips the rest.
  // The cases above have already run by then.
  fs::create_directory_symlink(target, link, error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  fs::create_directory_symlink(dir.File("gone"), dangling, error);
  // The first link could be made, so a failure here is a real error and no reason to skip.
  ASSERT_FALSE(error) << error.message();
  for (const std::string& path : {link, dangling}) {
    SCOPED_TRACE(path);
    // Where the link leads is read before the run, so a link that was replaced by another one is
    // told apart from the original.
    const fs::path leads_to = fs::read_symlink(path);
    const CommandResult result = RunDemo({path});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Refusal(path, "is a link"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), leads_to);
  }
  // The build must not have gone through a link either: the target is still empty, and the missing
  // directory was not created.
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(fs::exists(dir.File("gone")));
}

TEST(MakeDemo, TheBuiltProgramRefusesAndBuildsAsItsEntry) {
  const TempDir dir;
  fs::create_directory(dir.Path() / "used");
  WriteFileText(dir.File("used/mine.txt"), "mine\r\n");
  const Tree before = SnapshotTree(dir.Path().string());
  // Runs the built program as a child process, which also covers main and the real standard
  // streams that RunDemo bypasses.
  const CommandResult refused = RunChild("corvane-make-demo", {dir.File("used")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, Refusal(dir.File("used"), "is not empty"));
  ExpectSameTree(before, SnapshotTree(dir.Path().string()));

  const CommandResult extra = RunChild("corvane-make-demo", {dir.File("a"), dir.File("b")});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err, "corvane-make-demo: Use corvane-make-demo DIR.\r\n");
  // A wrong argument count is refused before the first directory is made.
  EXPECT_FALSE(fs::exists(dir.File("a")));

  const std::string fresh = dir.File("demo");
  ExpectDemoAt(fresh, RunChild("corvane-make-demo", {fresh}));
}

}  // namespace
}  // namespace corvane::testing
