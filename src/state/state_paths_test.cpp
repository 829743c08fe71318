// Path fields in a document planned on the demo installation: the
// ROOT-relative form resolved in every block kind that takes a path field
// (and only in a path field), the plan's Target=, Refusal= and Warning= lines
// of each changed file, and an apply that the commit's own checks refuse
// with nothing written: a copy whose DataPath still names the original's
// data directory, and an open transaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_root.h"
#include "install/root.h"
#include "platform/path_text.h"
#include "support/record_bytes.h"
#include "support/state_root.h"
#include "write/transaction_record.h"
#include "write/writer_lock.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using testing::CommandResult;
using testing::Lines;
using testing::MakeDemo;
using testing::RunState;

// `relative` ("a/b", "/" between names) below `directory`.
std::string Below(const std::string& directory, const std::string& relative) {
  std::string path = directory;
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    path = platform::JoinPath(path, relative.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

class StatePathsTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = MakeDemo(dir_.File("bbs")); }

  std::string Document(const std::string& text) const {
    const std::string path = dir_.File("paths.state");
    testing::WriteFileText(path, text);
    return path;
  }

  std::string Data(const std::string& name) const {
    return platform::JoinPath(Below(root_, "data"), name);
  }

  testing::TempDir dir_;  // the demo's root "bbs" and the documents beside it
  std::string root_;
};

struct ResolvedCase {
  const char* name;
  std::string document;
  const char* file;                      // the changed file
  std::vector<std::string> after_lines;  // its After. lines: "VALUE" for ROOT/..., text as it is
};

// The lines `out` holds for `file` between its File= line and its
// RecordsBefore= line, each without its CR LF; fails when they are not
// there, each ended with CR LF.
std::vector<std::string> ApplyLines(const std::string& out, const std::string& file) {
  const std::size_t start = out.find("\r\nFile=" + file + "\r\n");
  if (start == std::string::npos) {
    ADD_FAILURE() << "no File=" << file << " in\n" << out;
    return {};
  }
  const std::size_t begin = start + 9 + file.size();
  const std::size_t end = out.find("RecordsBefore=", begin);
  std::vector<std::string> lines = testing::SplitLines(out.substr(begin, end - begin));
  EXPECT_TRUE(end != std::string::npos && out.substr(end - 2, 2) == "\r\n") << out;
  return lines;
}

// The After. lines of a plan's change, each without its CR LF.
std::vector<std::string> AfterLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : testing::SplitLines(out)) {
    if (line.starts_with("After.")) lines.push_back(line);
  }
  return lines;
}

// %ROOT% and %ROOT%/REST stand for the planned root in a path field of every
// block kind that sets one; in any other field, or as %ROOT%REST, the text
// is taken as written.
TEST_F(StatePathsTest, RootRelativeValuesResolveInEveryBlockKindThatSetsAPath) {
  const std::vector<ResolvedCase> cases = {
      {"set-config, a directory field",
       "[set-config]\r\n[Fields]\r\nLogsPath=%ROOT%/logs/node2\r\n",
       "velkor.dat",
       {"After.0.LogsPath=" + Below(root_, "logs/node2")}},
      {"set-config, the other name of a field",
       "[set-config]\r\n[Fields]\r\nPython3Library = %ROOT%/py3\r\n",
       "velkor.dat",
       {"After.0.Python3Lib=" + Below(root_, "py3")}},
      {"set-config, the root itself",
       "[set-config]\r\n[Fields]\r\nUnsecurePath=%ROOT%\r\nInboundPath=%ROOT%/\r\n",
       "velkor.dat",
       {"After.0.InboundPath=" + platform::JoinPath(root_, ""), "After.0.UnsecurePath=" + root_}},
      {"set-config, text that is no path",
       "[set-config]\r\n[Fields]\r\nBBSName=%ROOT%/x\r\nLogsPath=%ROOT%logs\r\n",
       "velkor.dat",
       {"After.0.LogsPath=%ROOT%logs", "After.0.BBSName=%ROOT%/x"}},
      {"set-server, WebRoot",
       "[set-server HTTP]\r\n[Fields]\r\nWebRoot=%ROOT%/www\r\n",
       "servers.dat",
       {"After.2.WebRoot=" + Below(root_, "www")}},
      {"set-record, Match and Fields",
       "[set-record mbases.dat]\r\n[Match]\r\nPath=%ROOT%/msgs\r\nName=Boating and sailing\r\n"
       "[Fields]\r\nPath=%ROOT%/msgs/sysop\r\n",
       "mbases.dat",
       {"After.2.Path=" + Below(root_, "msgs/sysop")}},
      {"set-record, a file field",
       "[set-record "
       "event.dat]\r\n[Match]\r\nUID=5\r\n[Fields]\r\nSemaFile=%ROOT%/data/backup.sem\r\n",
       "event.dat",
       {"After.2.SemaFile=" + Data("backup.sem")}},
  };
  for (const ResolvedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult plan = RunState({root_, Document(c.document)});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_TRUE(plan.out.starts_with(Lines({"Action=Plan", "File.1=" + std::string(c.file)})))
        << plan.out;
    EXPECT_EQ(AfterLines(plan.out), c.after_lines);
  }
}

struct WarningCase {
  const char* name;
  std::string document;
  const char* file;
  std::vector<std::string> warnings;  // the Warning= lines after Target=
};

// A path field the plan sets to a path outside the root, to a directory that
// does not exist (for a file field: a file in one), or to a relative path is
// named on a Warning= line; a field the plan leaves as it is, or empties,
// never is. The lines stand after the file's Target= line.
TEST_F(StatePathsTest, ThePlanWarnsOfEachOddPathItSets) {
  const testing::TempDir outside;
  const std::string kept = outside.File("logs");
  fs::create_directory(kept);
  const std::string gone = outside.File("gone");
  fs::create_directory(Below(root_, "msgs"));
  const std::vector<WarningCase> cases = {
      {"outside the root, existing",
       "[set-config]\r\n[Fields]\r\nLogsPath=" + kept + "\r\n",
       "velkor.dat",
       {"velkor.dat 0.LogsPath: " + kept + " lies outside the root."}},
      {"outside the root, absent",
       "[set-config]\r\n[Fields]\r\nLogsPath=" + gone + "\r\n",
       "velkor.dat",
       {"velkor.dat 0.LogsPath: " + gone + " lies outside the root.",
        "velkor.dat 0.LogsPath: " + gone + " is not an existing directory."}},
      {"inside the root, absent, two fields in table order",
       "[set-config]\r\n[Fields]\r\nAttachPath=%ROOT%/files\r\nMsgsPath=%ROOT%/nomsgs\r\n",
       "velkor.dat",
       {"velkor.dat 0.MsgsPath: " + Below(root_, "nomsgs") + " is not an existing directory.",
        "velkor.dat 0.AttachPath: " + Below(root_, "files") + " is not an existing directory."}},
      {"a relative path",
       "[set-config]\r\n[Fields]\r\nDataPath=data\r\n",
       "velkor.dat",
       {"velkor.dat 0.DataPath: data is not an absolute path."}},
      {"a path kept as it was, another field changed",
       "[set-config]\r\n[Fields]\r\nLogsPath=%ROOT%/logs\r\nBBSName=Harbour Light Online\r\n",
       "velkor.dat",
       {}},
      {"an existing directory inside the root",
       "[set-config]\r\n[Fields]\r\nLogsPath=%ROOT%/msgs\r\n",
       "velkor.dat",
       {}},
      {"a path emptied", "[set-server HTTP]\r\n[Fields]\r\nWebRoot=\r\n", "servers.dat", {}},
      {"set-server, absent",
       "[set-server HTTP]\r\n[Fields]\r\nWebRoot=%ROOT%/www\r\n",
       "servers.dat",
       {"servers.dat 2.WebRoot: " + Below(root_, "www") + " is not an existing directory."}},
      {"a file field in an absent directory",
       "[set-record servers.dat]\r\n[Match]\r\nProtocol=HTTP\r\n[Fields]\r\n"
       "CertFile=%ROOT%/ssl/site.pem\r\nKeyFile=%ROOT%/data/site.key\r\n",
       "servers.dat",
       {"servers.dat 2.CertFile: " + Below(root_, "ssl/site.pem") +
        " is not in an existing directory."}},
      {"an appended record",
       "[set-record mbases.dat]\r\n[Match]\r\nName=Harbour news\r\n[Options]\r\nCreate=true\r\n"
       "UniqueField=Index\r\n[Fields]\r\nPath=%ROOT%/news\r\n",
       "mbases.dat",
       {"mbases.dat 3.Path: " + Below(root_, "news") + " is not an existing directory."}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult plan = RunState({root_, Document(c.document)});
    ASSERT_EQ(plan.status, 0) << plan.err;
    std::vector<std::string> expected = {"Target=" + (std::string(c.file) == "velkor.dat"
                                                          ? platform::JoinPath(root_, c.file)
                                                          : Data(c.file))};
    for (const std::string& warning : c.warnings) expected.push_back("Warning=" + warning);
    EXPECT_EQ(ApplyLines(plan.out, c.file), expected) << plan.out;
  }
}

struct RefusalCase {
  const char* name;
  // Makes the installation the plan runs on; returns its root and the
  // directories the apply must leave as they were.
  std::function<std::string(const testing::TempDir&, std::vector<std::string>&)> make;
  std::string document;
  const char* file;                                       // the one file it changes
  std::function<std::string(const std::string&)> target;  // that file's, from the root
  std::string refusal;
  std::vector<std::string> change;  // the lines after Refusal=; empty: not compared
};

const std::string kTelnet = "[set-server TELNET]\r\n[Fields]\r\nPort=2525\r\n";
const std::vector<std::string> kTelnetChange = {"RecordsBefore=5",      "RecordsAfter=5",
                                                "Before.0.Port=23",     "After.0.Port=2525",
                                                "HiddenBytesChanged=0", "ChangedFields=1"};

// Whatever the commit's own checks would refuse, the plan shows on the file's
// Refusal= line (naming the file on its Target= line), and the apply refuses
// with that very message, writing nothing anywhere.
TEST(StatePlanRefusal, TheApplyRefusesWhatThePlanShowsWritingNothing) {
  const std::vector<RefusalCase> cases = {
      {"a copy whose DataPath points into the original",
       [](const testing::TempDir& dir, std::vector<std::string>& kept) {
         const std::string original = MakeDemo(dir.File("original"));
         fs::copy(original, dir.File("copy"), fs::copy_options::recursive);
         kept = {original, dir.File("copy")};
         return ResolveRoot(dir.File("copy"));
       },
       kTelnet, "servers.dat",
       [](const std::string& root) {
         return Below(platform::DirectoryOf(root), "original/data/servers.dat");
       },
       "DAT target must remain inside the root.", kTelnetChange},
      {"an open transaction",
       [](const testing::TempDir& dir, std::vector<std::string>& kept) {
         const std::string root = MakeDemo(dir.File("bbs"));
         // An earlier apply leaves the writer lock's file, which stays.
         const std::string renamed = dir.File("name.state");
         testing::WriteFileText(renamed, "[set-config]\r\n[Fields]\r\nBBSName=Light\r\n");
         EXPECT_EQ(RunState({root, renamed, "--apply"}).status, 0);
         testing::WriteFileText(platform::JoinPath(root, kTransactionRecordName), "");
         kept = {root};
         return root;
       },
       kTelnet, "servers.dat",
       [](const std::string& root) { return Below(root, "data/servers.dat"); },
       kOpenTransactionRefusal, kTelnetChange},
      {"a file beyond its size rule",
       [](const testing::TempDir& dir, std::vector<std::string>& kept) {
         const std::string root = MakeDemo(dir.File("bbs"));
         Bytes events;
         for (std::uint32_t uid = 1; uid <= 1048576 / 640; ++uid) {  // the most that fit
           const Bytes record = testing::EventRecord({.uid = uid, .name = "Event"});
           events.insert(events.end(), record.begin(), record.end());
         }
         testing::WriteFileBytes(Below(root, "data/event.dat"), events);
         kept = {root};
         return root;
       },
       "[ban-event]\r\n[Fields]\r\nActive=true\r\nShell=ban.cmd %1\r\n",
       "event.dat",
       [](const std::string& root) { return Below(root, "data/event.dat"); },
       "Event data must contain complete bounded records.",
       {}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempDir dir;
    std::vector<std::string> kept;
    const std::string root = c.make(dir, kept);
    const std::string document = dir.File("refused.state");
    testing::WriteFileText(document, c.document);
    std::vector<testing::Tree> trees;
    for (const std::string& directory : kept) trees.push_back(testing::SnapshotTree(directory));

    const CommandResult plan = RunState({root, document});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(ApplyLines(plan.out, c.file),
              (std::vector<std::string>{"Target=" + c.target(root), "Refusal=" + c.refusal}));
    if (!c.change.empty()) {
      std::vector<std::string> lines = {"Action=Plan", "File.1=" + std::string(c.file),
                                        "File=" + std::string(c.file), "Target=" + c.target(root),
                                        "Refusal=" + c.refusal};
      lines.insert(lines.end(), c.change.begin(), c.change.end());
      // The plan's digest (plan_digest.h) before the closing lines.
      const std::vector<std::string> shown = testing::SplitLines(plan.out);
      const std::size_t digest = shown.size() - (c.refusal == kOpenTransactionRefusal ? 3 : 2);
      ASSERT_TRUE(shown[digest].starts_with("PlanSHA256=")) << plan.out;
      lines.push_back(shown[digest]);
      if (c.refusal == kOpenTransactionRefusal) lines.push_back("Warning=" + c.refusal);
      lines.push_back("RequiresStopped=true");
      EXPECT_EQ(plan.out, Lines(lines));
    }

    const CommandResult apply = RunState({root, document, "--apply"});
    EXPECT_EQ(apply.status, 2);
    EXPECT_EQ(apply.out, "");
    EXPECT_EQ(apply.err, testing::StateErrorLine(c.refusal));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      testing::ExpectSameTree(trees[i], testing::SnapshotTree(kept[i]));
    }
  }
}

}  // namespace
}  // namespace corvane
