// corvane-make-demo builds into a new or an empty directory only: whatever
// else is at DIR is the user's, refused with one line and left byte for byte.
#include "demo/demo_root.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "hash/sha256.h"
#include "layout/dat_catalog.h"
#include "layout/load_catalog.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/temp_dir.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// RunEntry supplies both outputs and hands back the status and the two texts, so the tests reach
// RunMakeDemo in this process without starting a program.
CommandResult RunDemo(const Arguments& args) {
  return RunEntry([&](Output& out, Output& err) { return RunMakeDemo(args, out, err); });
}

// The whole of standard error for one refusal, so the tests compare it for equality and a second
// line would fail them. With "is a link" for P it gives "corvane-make-demo: P is a link; the demo
// needs a new or empty directory." and CR LF.
std::string Refusal(const std::string& path, const std::string& what) {
  return "corvane-make-demo: " + path + " " + what +
         "; the demo needs a new or empty directory.\r\n";
}

// A made demo is a working installation: corvane inspects it.
void ExpectDemoAt(const std::string& root, const CommandResult& result) {
  // Expectations rather than assertions, so a failed build still goes on to inspect and the report
  // shows both results.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, root + "\r\n");
  const CommandResult inspect = RunInProcess({"inspect", root});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  // Only the opening line is held to A49. The rest of what inspect prints is left to the test that
  // goes through the releases.
  EXPECT_TRUE(inspect.out.starts_with("Profile=1.12 A49\r\n")) << inspect.out;
}

TEST(MakeDemo, BuildsIntoANewOrAnEmptyDirectory) {
  const TempDir dir;
  // File only forms a path, so nothing exists here until the program makes it. The second case
  // creates its directory first.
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
  // An installation's own file name does not make a used directory acceptable: what counts is that
  // something is there.
  WriteFileText(dir.File("used/velkor.dat"), "not a demo\r\n");
  const std::string file = dir.File("file");
  WriteFileText(file, "a file\r\n");
  const struct {
    std::string path;
    // The path decides the wording: a directory with contents and a plain file are told apart,
    // while the rest of the line stays the same.
    std::string what;
  } cases[] = {{used, "is not empty"}, {file, "is not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The snapshot covers the whole temporary directory, not just the refused path, so a stray
    // file made beside it is noticed too.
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
  // The error_code form does not throw where links cannot be made. The skip then leaves the test
  // here, after the cases above have already been checked.
  fs::create_directory_symlink(target, link, error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  fs::create_directory_symlink(dir.File("gone"), dangling, error);
  // The first link worked, so a failure now is a real one and not a missing ability of the system.
  ASSERT_FALSE(error) << error.message();
  for (const std::string& path : {link, dangling}) {
    SCOPED_TRACE(path);
    // read_symlink gives the stored target without following it, so it also works for the dangling
    // link.
    const fs::path leads_to = fs::read_symlink(path);
    const CommandResult result = RunDemo({path});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The link to an empty directory is refused like the dangling one, although its target given
    // directly would be accepted.
    EXPECT_EQ(result.err, Refusal(path, "is a link"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), leads_to);
  }
  // Nothing may be written through a link either: the target stays empty, and the missing one is
  // not created.
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(fs::exists(dir.File("gone")));
}

TEST(MakeDemo, TheBuiltProgramRefusesAndBuildsAsItsEntry) {
  const TempDir dir;
  fs::create_directory(dir.Path() / "used");
  WriteFileText(dir.File("used/mine.txt"), "mine\r\n");
  const Tree before = SnapshotTree(dir.Path().string());
  // RunChild starts the built program, so this also covers its main function, argument list and
  // standard streams, which RunDemo bypasses.
  const CommandResult refused = RunChild("corvane-make-demo", {dir.File("used")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, Refusal(dir.File("used"), "is not empty"));
  ExpectSameTree(before, SnapshotTree(dir.Path().string()));

  // Two directories are a usage error and not two demos. The first must not have been made by the
  // time the count is refused.
  const CommandResult extra = RunChild("corvane-make-demo", {dir.File("a"), dir.File("b")});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err,
            "corvane-make-demo: Use corvane-make-demo [--release A44|A46|A47|A48|A49] DIR.\r\n");
  EXPECT_FALSE(fs::exists(dir.File("a")));

  const std::string fresh = dir.File("demo");
  ExpectDemoAt(fresh, RunChild("corvane-make-demo", {fresh}));
}

// The data-version tag that a reference records.112 declares:
// DataVersionTag = 'TEXT' (blanks around the "=" allowed). Found by hand, as
// std::regex draws a false warning from the sanitizer build's compiler.
std::string DeclaredDataVersion(const std::string& records) {
  // For "DataVersionTag = 'X7'" the key is at 0 and 14 long, the "=" is found at 15, the opening
  // quote at 17 and the closing one at 20, so substr(18, 2) returns "X7". The first occurrence of
  // the key is the one read.
  const std::string key = "DataVersionTag";
  std::size_t at = records.find(key);
  if (at == std::string::npos) {
    // ADD_FAILURE records the failure and lets the function return a value; the fatal assertions
    // work only in functions returning void.
    ADD_FAILURE() << "no " << key;
    return "";
  }
  at = records.find_first_not_of(' ', at + key.size());
  if (at == std::string::npos || records[at] != '=') {
    ADD_FAILURE() << key << " without =";
    return "";
  }
  at = records.find_first_not_of(' ', at + 1);
  if (at == std::string::npos || records[at] != '\'') {
    ADD_FAILURE() << key << " without a quoted text";
    return "";
  }
  const std::size_t end = records.find('\'', at + 1);
  if (end == std::string::npos) {
    ADD_FAILURE() << key << " text not closed";
    return "";
  }
  return records.substr(at + 1, end - at - 1);
}

// A demo of each release holds that release's facts, as its reference
// records.112 declares them: the profile, the data version and record size
// of velkor.dat, and a listable file for every record type it declares;
// only A49's velkor.exe is qualified.
TEST(MakeDemo, BuildsTheDemoOfEachReferenceRelease) {
  const TempDir dir;
  for (const std::string release : {"A44", "A46", "A47", "A48", "A49"}) {
    SCOPED_TRACE(release);
    const std::string root = dir.File(release);
    const CommandResult made = RunDemo({"--release", release, root});
    // An assertion ends the test for the remaining releases too, as everything below needs the
    // installation.
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, root + "\r\n");
    const Bytes reference = SourceFile("qualification/" + release + "/records.112");
    // The expected values below come from the reference, so they say something about the demo only
    // if its copy has the same bytes.
    ASSERT_EQ(ReadFileBytesForTest(dir.File(release + "/docs/records.112")), reference);
    const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
    // The size is read from the release's own catalogue, so no record size is written into this
    // test.
    const std::string record_bytes = std::to_string(catalog->FindType("RecConfig")->Size);

    const CommandResult inspect = RunInProcess({"inspect", root});
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_TRUE(inspect.out.starts_with(Lines(
        {"Profile=1.12 " + release,
         "DataVersion=" + DeclaredDataVersion(std::string(reference.begin(), reference.end())),
         "RecordBytes=" + record_bytes, "RecordsSHA256=" + Sha256Hex(reference)})))
        << inspect.out;

    const CommandResult profile = RunInProcess({"profile", root});
    // inspect accepts each release, but profile answers only where the executable is qualified:
    // A49 prints exactly three lines, the others end with status 2.
    if (release == "A49") {
      EXPECT_EQ(profile.out, Lines({"Profile=1.12 A49", "RecordsSHA256=" + Sha256Hex(reference),
                                    "RecordBytes=" + record_bytes}));
    } else {
      EXPECT_EQ(profile.status, 2);
      EXPECT_EQ(profile.err,
                "corvane: Native binary is not qualified for writing this record profile.\r\n");
    }

    const CommandResult config = RunInProcess({"list", root, "velkor.dat"});
    EXPECT_EQ(config.status, 0) << config.err;
    // The CR LF on both sides makes this a whole line, so a longer name or a field whose name
    // merely ends alike does not match.
    EXPECT_NE(config.out.find("\r\n0.BBSName=Harbour Light BBS\r\n"), std::string::npos);
    for (const TDataFile& file : DataFiles()) {
      const std::string name = file.FileName;
      if (name == "velkor.dat" || file.PersonalData) continue;
      SCOPED_TRACE(name);
      // A null result means that this release declares no such record type, so the file must not
      // be there.
      const bool declared = catalog->FindType(file.RecordTypeName) != nullptr;
      // The files the demo fills. One added to the demo must be added here, or the existence check
      // below fails for it.
      const bool made_here = name == "servers.dat" || name == "event.dat" ||
                             name == "archive.dat" || name == "security.dat" ||
                             name == "mbases.dat" || name == "groups_g.dat" ||
                             name == "protocol.dat";
      // Checked both ways: a declared file of the list must exist, and any other must be absent.
      EXPECT_EQ(fs::exists(dir.File(release + "/data/" + name)), declared && made_here);
      if (!declared || !made_here) continue;
      const CommandResult list = RunInProcess({"list", root, name});
      EXPECT_EQ(list.status, 0) << list.err;
      EXPECT_TRUE(list.out.starts_with("File=" + name + "\r\nRecords=")) << list.out;
    }
  }
}

TEST(MakeDemo, TheDefaultReleaseIsA49) {
  const TempDir dir;
  const std::string root = dir.File("demo");
  ASSERT_EQ(RunDemo({root}).status, 0);
  const Tree by_default = SnapshotTree(root);
  // The second build uses the same path because the installation's files hold paths below its
  // root; another directory would make the trees differ.
  fs::remove_all(root);
  ASSERT_EQ(RunDemo({"--release", "A49", root}).status, 0);
  ExpectSameTree(by_default, SnapshotTree(root));
}

TEST(MakeDemo, RefusesAnUnknownReleaseAndMakesNothing) {
  const TempDir dir;
  fs::create_directory(dir.Path() / "empty");
  const Tree before = SnapshotTree(dir.Path().string());
  // The name must match exactly: lower case, the full profile text and an empty name are refused
  // like a release that is not offered.
  for (const std::string release : {"A45", "a49", "1.12 A49", ""}) {
    // Both directories would be accepted with a known release, so the refusal can only come from
    // the name.
    for (const std::string name : {"new", "empty"}) {
      SCOPED_TRACE(release + " " + name);
      const CommandResult result = RunDemo({"--release", release, dir.File(name)});
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      // For the empty name the line reads "Unknown release ; use A44, ...", with nothing between
      // the blank and the semicolon.
      EXPECT_EQ(result.err, "corvane-make-demo: Unknown release " + release +
                                "; use A44, A46, A47, A48 or A49.\r\n");
      ExpectSameTree(before, SnapshotTree(dir.Path().string()));
    }
  }
  // The option takes A48 as its value, which leaves no DIR, so the usage line answers and not the
  // unknown release.
  const CommandResult no_directory = RunChild("corvane-make-demo", {"--release", "A48"});
  EXPECT_EQ(no_directory.status, 2);
  EXPECT_EQ(no_directory.err,
            "corvane-make-demo: Use corvane-make-demo [--release A44|A46|A47|A48|A49] DIR.\r\n");
  ExpectSameTree(before, SnapshotTree(dir.Path().string()));
}

}  // namespace
}  // namespace corvane::testing
