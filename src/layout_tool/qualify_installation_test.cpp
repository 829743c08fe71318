/*
 * Runs the layout tool's --qualify mode against test installations and compares its report and
 * exit status with exact expected text. RunQualify calls the tool in process and returns a
 * CommandResult, from which RowLines and LinesStartingWith cut the lines a test is about. The
 * tests tie the status to the verdict: 0 when one profile is named, 1 when none or several fit, 2
 * when the arguments or the installation cannot be read. Each test builds its own installations,
 * so a file it rewrites or removes affects no other test. The last test runs the real program as a
 * child process and compares its bytes with the in-process result.
 */
#include "layout_tool/qualify_installation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "edits/command_layouts.h"
#include "hash/sha256.h"
#include "install/native_binary.h"
#include "install/root.h"
#include "layout_tool/layout_tool.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/command.h"
#include "support/installation.h"
#include "support/installation_checks.h"
#include "support/mutated_records.h"
#include "support/platform_facts.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::Installation;
using testing::InstallationOptions;

// The layouts default to the tables the commands use, so a test passes its own only to show that
// the comparison follows them. Both streams are captured, which lets a test require an empty error
// text as well as a status.
testing::CommandResult RunQualify(const std::string& root,
                                  const std::vector<CommandLayout>& layouts = CommandLayouts()) {
  StringOutput out;
  StringOutput err;
  testing::CommandResult result;
  result.status = RunLayoutTool({"--qualify", root}, layouts, out, err);
  result.out = out.Text();
  result.err = err.Text();
  return result;
}

// The lines of one profile row, from its Profile line to its Compatible line.
std::vector<std::string> RowLines(const std::string& text, const std::string& profile) {
  // The row itself is the parser's state. While it is empty, lines of other rows are skipped; once
  // its last line starts with "Compatible=", nothing more is added. A profile the report does not
  // hold gives an empty row, so test for that before calling back().
  std::vector<std::string> row;
  for (const std::string& line : testing::SplitLines(text)) {
    // The whole line is compared, since a prefix test would also accept a longer profile name.
    if (line == "Profile=" + profile)
      row.push_back(line);
    else if (!row.empty() && !row.back().starts_with("Compatible="))
      row.push_back(line);
  }
  return row;
}

// Callers compare the whole returned vector, so a missing line, a repeated line and a wrong value
// all fail the same check.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : testing::SplitLines(text)) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// The digest covers the text byte for byte, line endings included, so it matches a file only if
// exactly this text was written to it.
std::string TextDigest(const std::string& text) {
  return Sha256Hex(Bytes(text.begin(), text.end()));
}

// With unchanged reference records the digest is already in the table, so the verdict names that
// release and no DigestLine is offered. This holds even where two rows have equal layouts, as A47
// and A48 do.
TEST(QualifyInstallation, EachReferenceInstallationQualifiesAsItsOwnProfile) {
  // The list holds character pointers. The loop variable makes a std::string of each, which the
  // concatenation with "1.12 " below depends on.
  for (const std::string release : {"A44", "A46", "A47", "A48", "A49"}) {
    const Installation install(InstallationOptions{.release = release});
    const std::string name = "1.12 " + release;
    const auto result = RunQualify(install.Root());
    EXPECT_EQ(result.status, 0) << release;
    EXPECT_EQ(result.err, "") << release;
    const std::vector<std::string> lines = testing::SplitLines(result.out);
    // back() on an empty vector is undefined, so an empty report has to end the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Verdict=" + name);
    EXPECT_EQ(LinesStartingWith(result.out, "RecordsKnown="),
              std::vector<std::string>{"RecordsKnown=" + name});
    EXPECT_EQ(LinesStartingWith(result.out, "DigestLine."), std::vector<std::string>{});
    const std::vector<std::string> row = RowLines(result.out, name);
    ASSERT_FALSE(row.empty()) << release;
    EXPECT_EQ(row.back(), "Compatible=true") << release;
    // A compatible row may hold passed and skipped checks but no mismatch line.
    for (const std::string& line : row) EXPECT_FALSE(line.starts_with("Mismatch.")) << line;
  }
}

TEST(QualifyInstallation, PrintsTheDigestsAndEveryCheckOfTheWritableRow) {
  const Installation install;
  const auto result = RunQualify(install.Root());
  ASSERT_EQ(result.status, 0) << result.err;
  // The report prints paths below the resolved root, so the expected lines are built from
  // ResolveRoot's result and not from the text that was passed in.
  const std::string root = ResolveRoot(install.Root());
  const std::vector<std::string> lines = testing::SplitLines(result.out);
  // These ten lines state what was found on disk: the root, then the path and facts of the
  // records, the executable and the configuration file.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 10);
  // Both lookups count from zero: Profile(4) is the A49 row, and QualifiedBuildDigest(0) belongs
  // to what the report calls build 1.
  EXPECT_EQ(head, (std::vector<std::string>{
                      "Root=" + root,
                      "RecordsFile=" +
                          platform::JoinPath(platform::JoinPath(root, "docs"), "records.112"),
                      std::string("RecordsSHA256=") + Profile(4).RecordsSHA256,
                      "RecordsKnown=1.12 A49",
                      "ExecutableFile=" + platform::JoinPath(root, "velkor.exe"),
                      std::string("ExecutableSHA256=") + QualifiedBuildDigest(0),
                      "ExecutableKnown=1.12 A49 build 1",
                      "ConfigFile=" + platform::JoinPath(root, "velkor.dat"),
                      "ConfigBytes=8192",
                      "ConfigMarker=1.12 A49",
                  }));
  // The A49 row is compared whole, so adding, dropping or reordering a check in the tool must be
  // matched here. The two files with personal data are reported as skipped, and a skipped check
  // does not stand in the way of Compatible=true.
  EXPECT_EQ(RowLines(result.out, "1.12 A49"),
            (std::vector<std::string>{
                "Profile=1.12 A49",
                "Check.RecConfig=pass,8192 bytes,15 fields",
                "Check.velkor.dat=pass,8192 bytes,marker 1.12 A49",
                "Check.ServerInfoRecord=pass,384 bytes,15 fields,set-server disable-servers",
                "Check.RecEvent=pass,640 bytes,6 fields,ban-event",
                "Check.RecArchive=pass,281 bytes,7 fields,get-archive set-archive",
                "Check.Catalog.velkor.dat=pass,RecConfig,8192 bytes",
                "Check.Catalog.archive.dat=pass,RecArchive,281 bytes",
                "Check.Catalog.event.dat=pass,RecEvent,640 bytes",
                "Check.Catalog.security.dat=pass,RecSecurity,116 bytes",
                "Check.Catalog.mbases.dat=pass,RecMessageBase,711 bytes",
                "Check.Catalog.fbases.dat=pass,RecFileBase,598 bytes",
                "Check.Catalog.groups_g.dat=pass,RecGroup,111 bytes",
                "Check.Catalog.groups_f.dat=pass,RecGroup,111 bytes",
                "Check.Catalog.protocol.dat=pass,RecProtocol,187 bytes",
                "Check.Catalog.servers.dat=pass,ServerInfoRecord,384 bytes",
                "Check.Catalog.echonode.dat=pass,RecEchoMailNode,167 bytes",
                "Check.Catalog.echogroup.dat=pass,RecEchoMailGroup,83 bytes",
                "Check.Catalog.qwknet.dat=pass,RecQwkNetwork,279 bytes",
                "Check.Catalog.history.dat=pass,RecHistory,152 bytes",
                "Check.Catalog.users.dat=skipped,personal data",
                "Check.Catalog.callers.dat=skipped,personal data",
                "Compatible=true",
            }));
  // Rows that never write check only the configuration record and file.
  EXPECT_EQ(RowLines(result.out, "1.12 A48"),
            (std::vector<std::string>{
                "Profile=1.12 A48",
                "Check.RecConfig=pass,8192 bytes,15 fields",
                "Check.velkor.dat=fail,1 mismatch",
                "Mismatch.velkor.dat.DataVersion=expected 1.12 A47; found 1.12 A49",
                "Compatible=false,1 mismatch",
            }));
  // A field is printed as offset, bytes, type and capacity. In 4646,81,string,80 the 81 bytes are
  // one length byte and 80 characters. The final count sums the checks: 4 mismatches in RecConfig
  // and 2 in velkor.dat give 6.
  EXPECT_EQ(
      RowLines(result.out, "1.12 A44"),
      (std::vector<std::string>{
          "Profile=1.12 A44",
          "Check.RecConfig=fail,4 mismatches",
          "Mismatch.RecConfig.RecordBytes=expected 5282; found 8192",
          "Mismatch.RecConfig.UnsecurePath=expected 4646,81,string,80; found 746,81,string,80",
          "Mismatch.RecConfig.OutboundPath=expected 908,81,string,80; found 827,81,string,80",
          "Mismatch.RecConfig.SysopName=expected 1020,31,string,30; found 1051,31,string,30",
          "Check.velkor.dat=fail,2 mismatches",
          "Mismatch.velkor.dat.Size=expected 5282; found 8192",
          "Mismatch.velkor.dat.DataVersion=expected 1.12 A44; found 1.12 A49",
          "Compatible=false,6 mismatches",
      }));
}

// Each mutation of the A49 records file is named by exactly one mismatch in
// the A49 row, and no profile fits.
TEST(QualifyInstallation, NamesEachMutationOfTheA49RecordsPrecisely) {
  // check and mismatch are the only two failing lines the A49 row may contain, in the order the
  // report prints them.
  struct Case {
    std::string name;
    std::string records;
    std::string check;
    std::string mismatch;
  };
  // Each case changes one fact about one record. The moved field shifts SysopName by a single
  // byte, 1051 to 1052, and the longer record grows by one, 8192 to 8193, so the comparison must
  // be exact. A type that cannot be stored has no field to name, and its mismatch line therefore
  // names the catalog file.
  const Case cases[] = {
      {"profile field moved", testing::A49WithSysopNameMoved(), "Check.RecConfig=fail,1 mismatch",
       "Mismatch.RecConfig.SysopName=expected 1051,31,string,30; found 1052,31,string,30"},
      {"longer RecConfig", testing::A49WithLongerConfig(), "Check.RecConfig=fail,1 mismatch",
       "Mismatch.RecConfig.RecordBytes=expected 8192; found 8193"},
      {"server field resized", testing::A49WithWideSslPort(),
       "Check.ServerInfoRecord=fail,1 mismatch",
       "Mismatch.ServerInfoRecord.SSLPort=expected 178,2,unsigned; found 178,4,unsigned"},
      {"archive field renamed", testing::A49WithArchiveDescriptionRenamed(),
       "Check.RecArchive=fail,1 mismatch",
       "Mismatch.RecArchive.Description=expected 2,31,string,30; found none"},
      {"unstorable type", testing::A49WithUnstorableSecurity(),
       "Check.Catalog.security.dat=fail,1 mismatch",
       "Mismatch.Catalog.security.dat=expected storable RecSecurity; found not storable"},
  };
  for (const Case& c : cases) {
    // A fresh installation for each case keeps one mutation from showing up in the next.
    const Installation install;
    // Only the records file is replaced. Its digest changes with it, which is why RecordsKnown
    // turns to none below.
    install.WriteFile("docs/records.112", BytesOf(c.records));
    const auto result = RunQualify(install.Root());
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(LinesStartingWith(result.out, "RecordsKnown="),
              std::vector<std::string>{"RecordsKnown=none"});
    const std::vector<std::string> row = RowLines(result.out, "1.12 A49");
    // Collecting every failing line, and not just looking for the expected two, also proves that
    // the other checks of the row still pass.
    std::vector<std::string> failed;
    for (const std::string& line : row) {
      // The check's name stands before "=fail,", so the failure is searched for anywhere in the
      // line.
      if (line.starts_with("Mismatch.") || line.find("=fail,") != std::string::npos) {
        failed.push_back(line);
      }
    }
    EXPECT_EQ(failed, (std::vector<std::string>{c.check, c.mismatch})) << c.name;
    ASSERT_FALSE(row.empty()) << c.name;
    EXPECT_EQ(row.back(), "Compatible=false,1 mismatch") << c.name;
    EXPECT_EQ(testing::SplitLines(result.out).back(), "Verdict=none") << c.name;
    // Digest lines are for a release that fits a profile; without a verdict none may be printed.
    EXPECT_EQ(LinesStartingWith(result.out, "DigestLine."), std::vector<std::string>{});
  }
}

// A release whose layouts match gets the table lines a maintainer adds, in
// the form the tables in the source already use.
TEST(QualifyInstallation, ACompatibleNewReleaseGetsItsDigestLines) {
  // The executable is one the build table does not hold, so this run needs a line for each of the
  // two tables.
  const Installation install(InstallationOptions{.executable = testing::Executable::kUnqualified});
  // A trailing Pascal comment changes the digest of the records but declares nothing, so every
  // layout still matches A49.
  const std::string records = testing::ReferenceRecordsText("A49") + "(* a later build *)\r\n";
  install.WriteFile("docs/records.112", BytesOf(records));
  const auto result = RunQualify(install.Root());
  EXPECT_EQ(result.status, 0) << result.err;
  // The digest is taken from the file as it lies in the installation, so the test does not depend
  // on what the fixture writes there.
  const std::string exe_digest = Sha256Hex(install.ReadFile("velkor.exe"));
  const std::vector<std::string> lines = testing::SplitLines(result.out);
  // Stepping back three lines from the end is valid only if the report has that many.
  ASSERT_GE(lines.size(), 3u);
  const std::vector<std::string> tail(lines.end() - 3, lines.end());
  // The digest lines come last, after the verdict, and each names the source file it belongs in.
  // The text after the equals sign is the table line itself, with its quotes, brace and comma.
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Verdict=1.12 A49",
                      "DigestLine.src/install/profiles.cpp={\"1.12 A49\", \"" +
                          TextDigest(records) + "\", \"1.12 A49\",",
                      "DigestLine.src/install/native_binary.cpp=\"" + exe_digest + "\",",
                  }));
  EXPECT_EQ(LinesStartingWith(result.out, "ExecutableKnown="),
            std::vector<std::string>{"ExecutableKnown=none"});

  // The same lines with the digests the tables hold are lines of those files.
  const std::string profiles =
      testing::ReadFileTextForTest(testing::SourceTreePath("src/install/profiles.cpp"));
  // The searched text ends in a newline, so the table must break its line at the same place as the
  // printed one. Reformatting that table makes this test fail.
  EXPECT_NE(profiles.find(std::string("{\"1.12 A49\", \"") + Profile(4).RecordsSHA256 +
                          "\", \"1.12 A49\",\n"),
            std::string::npos);
  const std::string builds =
      testing::ReadFileTextForTest(testing::SourceTreePath("src/install/native_binary.cpp"));
  // The second known build stands for the form of the build table: a quoted digest and a comma,
  // ending the line.
  EXPECT_NE(builds.find(std::string("\"") + QualifiedBuildDigest(1) + "\",\n"), std::string::npos);
}

// The A47 and A48 rows both expect the marker 1.12 A47 and agree in the other checks they make.
// Only the digest of the records tells them apart, and once it is unknown the tool must list both
// and return 1 instead of picking one.
TEST(QualifyInstallation, RowsAlikeInEveryCheckLeaveAnUnknownReleaseAmbiguous) {
  const Installation install(InstallationOptions{.release = "A47"});
  // As above, the added comment alters the digest and leaves the layouts as they were.
  install.WriteFile("docs/records.112",
                    BytesOf(testing::ReferenceRecordsText("A47") + "(* rebuilt *)\r\n"));
  const auto result = RunQualify(install.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(RowLines(result.out, "1.12 A47").back(), "Compatible=true");
  EXPECT_EQ(RowLines(result.out, "1.12 A48").back(), "Compatible=true");
  EXPECT_EQ(testing::SplitLines(result.out).back(), "Verdict=ambiguous,1.12 A47,1.12 A48");
}

// The records stay as they are and are still recognised, so this shows that a known records digest
// does not outweigh a configuration file that fails its check.
TEST(QualifyInstallation, AConfigurationFileOfAnotherSizeFitsNoProfile) {
  Installation install;
  // One byte less, 8192 to 8191, is the smallest change of size. The marker is still found, which
  // leaves Size as the only mismatch of the A49 row.
  install.Config().pop_back();
  install.SaveConfig();
  const auto result = RunQualify(install.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LinesStartingWith(result.out, "ConfigBytes="),
            std::vector<std::string>{"ConfigBytes=8191"});
  const std::vector<std::string> row = RowLines(result.out, "1.12 A49");
  // The row is read by position: 0 is the Profile line, 1 the RecConfig check, 2 the velkor.dat
  // check and 3 its mismatch.
  ASSERT_GE(row.size(), 4u);
  EXPECT_EQ(row[2], "Check.velkor.dat=fail,1 mismatch");
  EXPECT_EQ(row[3], "Mismatch.velkor.dat.Size=expected 8192; found 8191");
  EXPECT_EQ(testing::SplitLines(result.out).back(), "Verdict=none");
}

// The check reads the layouts it is given: a command table that moved a
// field shows up as a mismatch of that field.
TEST(QualifyInstallation, ComparesAgainstTheCommandTablesItIsGiven) {
  const Installation install;
  // A copy is altered, and it takes effect only because it is handed to RunQualify below.
  std::vector<CommandLayout> layouts = CommandLayouts();
  // The test indexes the second layout directly, so a changed number of layouts must end it before
  // that access.
  ASSERT_EQ(layouts.size(), 3u);
  EXPECT_EQ(layouts[1].RecordTypeName, "RecEvent");
  for (TLeaf& field : layouts[1].Fields) {
    // The records file puts Shell at 57. In the mismatch the command table supplies the expected
    // 58 and the records file the found 57.
    if (field.Path == "Shell") field.Offset = 58;
  }
  const auto result = RunQualify(install.Root(), layouts);
  EXPECT_EQ(result.status, 1);
  std::vector<std::string> mismatches;
  for (const std::string& line : RowLines(result.out, "1.12 A49")) {
    if (line.starts_with("Mismatch.")) mismatches.push_back(line);
  }
  EXPECT_EQ(mismatches,
            std::vector<std::string>{
                "Mismatch.RecEvent.Shell=expected 58,161,string,160; found 57,161,string,160"});
}

// The message the commands give for a ROOT that does not resolve.
std::string ResolveRootRefusal(const std::string& root) {
  // The expected text comes from ResolveRoot itself, so the test requires the tool to pass that
  // message on unchanged without fixing its wording here.
  try {
    ResolveRoot(root);
  } catch (const ToolError& e) {
    return e.Message();
  }
  // Reached only if ResolveRoot did not throw. The failure is recorded without ending the test,
  // and the empty string then fails the caller's comparison too.
  ADD_FAILURE() << root << " resolves";
  return "";
}

// Status 2 is kept apart from 1: here no comparison was possible, while 1 means the comparison was
// made and gave no single profile.
TEST(QualifyInstallation, RefusesAnInstallationItCannotReadWithStatusTwo) {
  const testing::TempDir dir;
  const Installation no_records(InstallationOptions{.records = testing::RecordsPlace::kNone});
  const Installation no_executable(InstallationOptions{.executable = testing::Executable::kNone});
  const Installation no_config;
  // The installation is complete at first and then loses just this file, so the records and the
  // executable cannot be the cause of the refusal.
  std::filesystem::remove(no_config.PathOf("velkor.dat"));
  const Installation broken;
  // The unknown type stands on the second line of this text, and that is the line number the
  // message must give.
  broken.WriteFile("docs/records.112", BytesOf("Type\r\n  A = Integer;\r\n"));
  // The path is built below the resolved root, and the reason comes from MissingFileText, so the
  // system's wording is not spelled out here.
  const auto open_failure = [](const Installation& install, const std::string& relative) {
    return "Unable to open file \"" + platform::JoinPath(ResolveRoot(install.Root()), relative) +
           "\": " + testing::MissingFileText();
  };
  const std::string usage =
      "Use corvane-layout FILE [TYPE ...], corvane-layout --diff OLD NEW [TYPE ...] or "
      "corvane-layout --qualify ROOT.";
  struct Case {
    Arguments args;
    std::string message;
  };
  // The case with "extra" uses the root that lacks velkor.dat and still expects the usage text, so
  // the arguments are judged before any file is opened. When no records file exists, the message
  // names records.112 directly below the root, although the other tests keep it in docs.
  const Case cases[] = {
      {{"--qualify"}, usage},
      {{"--qualify", no_config.Root(), "extra"}, usage},
      {{"--qualify", dir.File("absent")}, ResolveRootRefusal(dir.File("absent"))},
      {{"--qualify", no_records.Root()}, open_failure(no_records, "records.112")},
      {{"--qualify", no_executable.Root()}, open_failure(no_executable, "velkor.exe")},
      {{"--qualify", no_config.Root()}, open_failure(no_config, "velkor.dat")},
      {{"--qualify", broken.Root()}, "records.112 line 2: unknown type Integer"},
  };
  for (const Case& c : cases) {
    StringOutput out;
    StringOutput err;
    EXPECT_EQ(RunLayoutTool(c.args, CommandLayouts(), out, err), 2) << c.message;
    // Nothing may be printed before a refusal. Even with readable records and a missing velkor.dat
    // the output stays empty, so a reader never gets half a report.
    EXPECT_EQ(out.Text(), "") << c.message;
    EXPECT_EQ(err.Text(), "corvane-layout: " + c.message + "\r\n");
  }
}

TEST(QualifyInstallation, TheProgramChangesNothingAndPrintsTheSameBytes) {
  const Installation install;
  // The tree is recorded before the first run and compared after the second, so it covers the
  // child process and the in-process call alike.
  const testing::Tree before = testing::SnapshotTree(install.Root());
  const auto child = testing::RunChild("corvane-layout", {"--qualify", install.Root()});
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.err, "");
  // Equal bytes show that starting the program adds or converts nothing, line endings included.
  EXPECT_EQ(child.out, RunQualify(install.Root()).out);
  testing::ExpectSameTree(before, testing::SnapshotTree(install.Root()));

  // The real program must also pass on status 2 and keep the usage text on the error stream.
  const auto usage = testing::RunChild("corvane-layout", {"--qualify"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err,
            "corvane-layout: Use corvane-layout FILE [TYPE ...], corvane-layout --diff OLD NEW "
            "[TYPE ...] or corvane-layout --qualify ROOT.\r\n");
}

}  // namespace
}  // namespace corvane
