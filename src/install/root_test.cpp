/*
 * Runs path expansion and root resolution against real directories, files and links made in a
 * temporary directory. ExpandPath is expected to work on the text alone, while ResolveRoot must
 * lead the different spellings of one directory to a single physical form. Tests that depend on
 * relative paths change the current directory through a guard object that puts it back. What a
 * platform or file system cannot offer leads to a skip, not a failure.
 */
#include "install/root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "install/root_text.h"
#include "platform/ascii.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::ErrorOf;

// Asks the path code itself whether a backslash separates, so the tests follow the same rules as
// the code they check.
bool IsWindowsPathText() { return platform::IsPathDelimiter('\\'); }

// The platform's own delimiter, the one its expansion writes.
std::string Delimiter() { return IsWindowsPathText() ? "\\" : "/"; }

// Makes `path` the current directory for the life of the object.
class CurrentDirectory {
 public:
  // The old directory is saved before the change, so the destructor has a place to return to.
  explicit CurrentDirectory(const fs::path& path) : saved_(fs::current_path()) {
    fs::current_path(path);
  }
  // The error_code form keeps a failed return from throwing out of a destructor. As a local of the
  // test, the guard ends before the fixture's dir_, so the temporary directory is no longer
  // current when dir_ is destroyed.
  ~CurrentDirectory() {
    std::error_code error;
    fs::current_path(saved_, error);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path saved_;
};

class RootTest : public ::testing::Test {
 protected:
  // Parents are created as well, so a nested name such as "bbs/sub" works in one call.
  std::string Made(const std::string& name) {
    fs::create_directories(dir_.Path() / name);
    return dir_.File(name);
  }

  TempDir dir_;
};

TEST(StripLongPathPrefix, RemovesOnlyTheExactLongPathPrefixes) {
  const struct {
    const char* final_path;
    const char* expected;
  } cases[] = {
      {"\\\\?\\C:\\bbs", "C:\\bbs"},
      {"\\\\?\\C:\\", "C:\\"},
      {"\\\\?\\UNC\\server\\share\\bbs", "\\\\server\\share\\bbs"},
      {"\\\\?\\UNC\\server\\share", "\\\\server\\share"},
      // The UNC part is matched with its case; only the long prefix goes.
      {"\\\\?\\unc\\server\\share", "unc\\server\\share"},
      {"\\\\?\\UNC", "UNC"},
      {"\\\\?", "\\\\?"},
      {"\\\\.\\C:\\bbs", "\\\\.\\C:\\bbs"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"C:\\bbs\\\\?\\x", "C:\\bbs\\\\?\\x"},
      {"/srv/bbs", "/srv/bbs"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StripLongPathPrefix(c.final_path), c.expected) << c.final_path;
  }
}

TEST_F(RootTest, ExpandPathResolvesSegmentsOnTheTextAgainstTheCurrentDirectory) {
  CurrentDirectory inside(dir_.Path());
  // Read back from the system, because the temporary directory may be reached through a link and
  // its given name may then differ from the current directory's.
  const std::string base = fs::current_path().string();
  const std::string d = Delimiter();
  // None of the named subdirectories exists. "sub/" keeps its trailing delimiter, since dropping
  // it is ResolveRoot's work, whereas "sub/deeper/../.." ends at the base without one.
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {".", base},
      {"sub", base + d + "sub"},
      {"./sub/.", base + d + "sub"},
      {"sub/../other", base + d + "other"},
      {"sub//deeper", base + d + "sub" + d + "deeper"},
      {"sub/", base + d + "sub" + d},
      {"sub/deeper/../..", base},
      {base + "/sub/../x", base + d + "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandPath(c.path), c.expected) << c.path;
  }
}

TEST_F(RootTest, ExpandPathOpensNothingAndFollowsNoLink) {
  const std::string missing = dir_.File("missing");
  EXPECT_EQ(ExpandPath(missing + "/x/.."), missing);
  std::error_code error;
  fs::create_directory_symlink(Made("target"), dir_.Path() / "link", error);
  // Making links can need a privilege, notably on Windows; the check on the missing path has run
  // by then.
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  EXPECT_EQ(ExpandPath(dir_.File("link")), dir_.File("link"));
}

TEST_F(RootTest, EmptyTextNeverBecomesTheCurrentDirectory) {
  // The current directory exists here, so an empty text taken for it would resolve and give no
  // error.
  CurrentDirectory inside(dir_.Path());
  EXPECT_EQ(ErrorOf([] { ExpandPath(""); }), "Cannot resolve the existing directory.");
  EXPECT_EQ(ErrorOf([] { ResolveRoot(""); }), "Cannot resolve the existing directory.");
}

TEST_F(RootTest, EveryFormOfOneDirectoryResolvesToTheSameText) {
  const std::string bbs = Made("bbs");
  Made("bbs/sub");
  const std::string resolved = ResolveRoot(bbs);
  EXPECT_TRUE(fs::path(resolved).is_absolute()) << resolved;
  EXPECT_TRUE(fs::is_directory(resolved)) << resolved;
  EXPECT_FALSE(platform::IsPathDelimiter(resolved.back())) << resolved;
  // Compared as file system objects, since the temporary directory's own path may contain a link
  // that resolution replaces.
  EXPECT_TRUE(fs::equivalent(resolved, bbs)) << resolved;

  // From inside bbs the relative forms below name the same directory as the absolute ones.
  CurrentDirectory inside(bbs);
  const std::string forms[] = {
      bbs + Delimiter(), bbs + "/", bbs + "/.", bbs + "/sub/..", bbs + "//", ".", "./", "sub/..",
  };
  for (const std::string& form : forms) {
    EXPECT_EQ(ResolveRoot(form), resolved) << form;
  }
}

TEST_F(RootTest, RefusesWhatIsNotAnExistingDirectory) {
  testing::WriteFileText(dir_.File("file"), "x");
  // The message tells how far resolution came. A plain file can be opened and fails only the
  // directory test at the end; a missing name, or a child of a file, already fails at opening. The
  // trailing delimiter is dropped before opening, so it changes neither answer.
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir_.File("file"), "Root directory does not exist."},
      {dir_.File("file") + Delimiter(), "Root directory does not exist."},
      {dir_.File("missing"), "Cannot resolve the existing directory."},
      {dir_.File("missing") + Delimiter(), "Cannot resolve the existing directory."},
      {dir_.File("missing") + "/child", "Cannot resolve the existing directory."},
      {dir_.File("file") + "/child", "Cannot resolve the existing directory."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ResolveRoot(c.path); }), c.message) << c.path;
  }
}

TEST_F(RootTest, LinkResolvesToItsTarget) {
  const std::string target = Made("target");
  Made("target/sub");
  std::error_code error;
  fs::create_directory_symlink(target, dir_.Path() / "link", error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  // The target is resolved as well, because its own path may lead through further links.
  EXPECT_EQ(ResolveRoot(dir_.File("link")), ResolveRoot(target));
  EXPECT_EQ(ResolveRoot(dir_.File("link") + "/sub"), ResolveRoot(target + "/sub"));
  EXPECT_NE(ResolveRoot(dir_.File("link")), ExpandPath(dir_.File("link")));
}

TEST_F(RootTest, DanglingLinkIsNothing) {
  std::error_code error;
  // The link itself exists, but resolution follows it and finds nothing to open.
  fs::create_directory_symlink(dir_.File("gone"), dir_.Path() / "dangling", error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  EXPECT_EQ(ErrorOf([&] { ResolveRoot(dir_.File("dangling")); }),
            "Cannot resolve the existing directory.");
}

TEST_F(RootTest, LetterCaseIsTheOneTheFileSystemStores) {
  Made("MixedCase");
  // Only "MixedCase" was made, so finding "mixedcase" proves that the file system ignores case.
  if (!fs::exists(dir_.Path() / "mixedcase")) {
    GTEST_SKIP() << "this file system keeps letter cases apart";
  }
  const std::string stored = ResolveRoot(dir_.File("MixedCase"));
  // The name has 9 characters, so this compares the last component alone.
  EXPECT_EQ(stored.substr(stored.size() - 9), "MixedCase");
  EXPECT_EQ(ResolveRoot(dir_.File("mIXEDcASE")), stored);
  // The whole path is lowered here, so the parents must get their stored case back too.
  EXPECT_EQ(ResolveRoot(AsciiLower(dir_.File("MixedCase"))), stored);
}

// The delimiter of a drive root is part of its name: stripping it would turn
// C:\ into the current directory of drive C, and / into nothing.
TEST_F(RootTest, DriveRootResolvesToItselfNotToTheCurrentDirectory) {
  // Somewhere other than the root, so that a lost delimiter would give a different directory.
  CurrentDirectory inside(Made("elsewhere"));
  const std::string drive_root = fs::current_path().root_path().string();
  EXPECT_EQ(ExpandPath(drive_root), drive_root);
  EXPECT_EQ(ResolveRoot(drive_root), drive_root);
  EXPECT_EQ(ResolveRoot(drive_root + "."), drive_root);
}

TEST_F(RootTest, LongPathFormResolvesLikeTheOrdinaryForm) {
  if (!IsWindowsPathText()) GTEST_SKIP() << "long-path prefixes exist on Windows only";
  const std::string bbs = Made("bbs");
  const std::string ordinary = ResolveRoot(bbs);
  const std::string long_form = "\\\\?\\" + ExpandPath(bbs);
  EXPECT_EQ(ResolveRoot(long_form), ordinary);
  EXPECT_EQ(ResolveRoot(long_form + "\\"), ordinary);
  EXPECT_EQ(ResolveRoot("\\\\?\\" + fs::path(ordinary).root_path().string()),
            fs::path(ordinary).root_path().string());
}

// Through the administrative share of the local machine, where there is one
// (wine has none): the answer is the ordinary UNC form, never \\?\UNC\.
TEST_F(RootTest, NetworkShareResolvesToTheUncForm) {
  if (!IsWindowsPathText()) GTEST_SKIP() << "UNC names exist on Windows only";
  const std::string local = ResolveRoot(Made("shared"));
  // Drive letter, "$", then the rest without the colon: C:\tmp\shared becomes
  // \\localhost\C$\tmp\shared.
  const std::string unc = "\\\\localhost\\" + local.substr(0, 1) + "$" + local.substr(2);
  std::string resolved;
  try {
    resolved = ResolveRoot(unc);
  } catch (const ToolError& e) {
    GTEST_SKIP() << "no administrative share here: " << e.what();
  }
  EXPECT_EQ(resolved.substr(0, 2), "\\\\") << resolved;
  EXPECT_NE(resolved.substr(0, 3), "\\\\?") << resolved;
  // Share and host names ignore case, so the system may spell them differently.
  EXPECT_TRUE(EqualsIgnoreAsciiCase(resolved, unc)) << resolved;
}

}  // namespace
}  // namespace corvane
