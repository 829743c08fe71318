// Record keys: the table's key of each file in every release, the key of a
// record as `list` prints it, and the export's blocks selecting by it: a
// change outside the key plans unchanged once applied, another record added
// or removed changes no other block, a document appends on another
// installation what it lacks, and files without a usable key keep the rule
// over the data.
#include "state/record_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "platform/tool_error.h"
#include "state/path_fields.h"
#include "support/layout_records.h"
#include "support/state_root.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::Exported;
using testing::Lines;
using testing::RunState;

std::string JoinedPaths(const std::vector<TLeaf>& leaves) {
  std::string text;
  for (const TLeaf& leaf : leaves) text += (text.empty() ? "" : ", ") + leaf.Path;
  return text;
}

TDataFile Row(const std::string& file) { return *FindDataFile(file); }

// The key of each keyed file in each release that has the file, and no key
// for the files without a row; every key field compares by its text and is
// neither a credential nor a path field.
TEST(RecordKeys, EachFileHasItsKeyInEveryRelease) {
  struct Case {
    const char* file;
    std::vector<const char*> releases;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"archive.dat", {"A47", "A48"}, "Extension"},
      {"archive.dat", {"A49"}, "Extension, OSType"},
      {"event.dat", {"A44", "A46", "A47", "A48", "A49"}, "UID"},
      {"mbases.dat", {"A44", "A46", "A47", "A48", "A49"}, "FileName"},
      {"fbases.dat", {"A44", "A46", "A47", "A48", "A49"}, "FileName"},
      {"groups_g.dat", {"A44", "A46", "A47", "A48", "A49"}, "Name"},
      {"groups_f.dat", {"A44", "A49"}, "Name"},
      {"protocol.dat", {"A44", "A46"}, "Key"},
      {"protocol.dat", {"A47", "A48", "A49"}, "Key, OSType"},
      {"servers.dat", {"A46", "A47", "A48", "A49"}, "Protocol"},
      {"echonode.dat",
       {"A46", "A47", "A48", "A49"},
       "Address.Zone, Address.Net, Address.Node, Address.Point"},
      {"echogroup.dat", {"A47", "A48", "A49"}, "Group"},
      {"qwknet.dat", {"A47", "A48", "A49"}, "PacketID"},
      {"history.dat", {"A44", "A46", "A47", "A48", "A49"}, "Date"},
      {"security.dat", {"A44", "A46", "A47", "A48", "A49"}, ""},
      {"velkor.dat", {"A44", "A49"}, ""},
      {"users.dat", {"A49"}, ""},
  };
  for (const Case& c : cases) {
    for (const char* release : c.releases) {
      SCOPED_TRACE(std::string(c.file) + " of " + release);
      const testing::Installation install({.release = release});
      const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(install.Root());
      const TDataFile row = Row(c.file);
      const TRecordType* type = catalog->FindType(row.RecordTypeName);
      ASSERT_NE(type, nullptr);
      const std::vector<TLeaf> key = RecordKeyFields(row, *type);
      EXPECT_EQ(JoinedPaths(key), c.key);
      for (const TLeaf& leaf : key) {
        EXPECT_TRUE(leaf.Kind == lkUnsigned || leaf.Kind == lkSigned || leaf.Kind == lkChar ||
                    leaf.Kind == lkString)
            << leaf.Path;
        EXPECT_FALSE(IsCredentialField(leaf.Path)) << leaf.Path;
        EXPECT_FALSE(IsPathField(row.FileName, leaf.Path)) << leaf.Path;
      }
    }
  }
}

// RecordKey gives the pairs in key order with the text `list` prints, and
// refuses a record outside the image.
TEST(RecordKeys, ARecordsKeyIsItsFieldsAsListPrintsThem) {
  testing::StateRoot state;
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(state.Root());
  const TDataFile row = Row("archive.dat");
  const TRecordType& type = *catalog->FindType(row.RecordTypeName);
  const Bytes image = testing::BuildRecords(
      type, {{{"OSType", "0"}, {"Extension", "ZIP"}, {"Description", "ZIP"}},
             {{"OSType", "2"}, {"Extension", " 7Z"}, {"Description", "7-Zip"}}});
  state.Install().WriteFile("data/archive.dat", image);

  const std::vector<KeyValue> key = RecordKey(row, type, image, 1);
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0].field, "Extension");
  EXPECT_EQ(key[0].value, " 7Z");
  EXPECT_EQ(key[1].field, "OSType");
  EXPECT_EQ(key[1].value, "2");
  const CommandResult listed = testing::RunInProcess({"list", state.Root(), "archive.dat"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const KeyValue& pair : key) {
    EXPECT_NE(listed.out.find("\r\n1." + pair.field + "=" + pair.value + "\r\n"), std::string::npos)
        << pair.field;
  }

  const TDataFile security = Row("security.dat");
  EXPECT_TRUE(RecordKey(security, *catalog->FindType(security.RecordTypeName), image, 0).empty());
  for (const std::int64_t outside : {std::int64_t{2}, std::int64_t{-1}}) {
    try {
      RecordKey(row, type, image, outside);
      ADD_FAILURE() << outside;
    } catch (const ToolError& error) {
      EXPECT_STREQ(error.what(), "Field lies outside the record.");
    }
  }
}

// A demo installation made in `root`.
void MakeDemo(const std::string& root) {
  const CommandResult made = testing::RunChild("corvane-make-demo", {root});
  ASSERT_EQ(made.status, 0) << made.err;
}

// The blocks of `file` in an exported document, each from its header line
// to its last entry line.
std::vector<std::string> FileBlocks(const std::string& document, const std::string& file) {
  const std::string header = "[set-record " + file + "]\r\n";
  std::vector<std::string> blocks;
  for (std::size_t at = document.find(header); at != std::string::npos;
       at = document.find(header, at + 1)) {
    blocks.push_back(document.substr(at, document.find("\r\n\r\n", at) - at));
  }
  return blocks;
}

// `text` with the `n`th occurrence (from 1) of `from` replaced; the test
// fails when there is none.
std::string Replaced(std::string text, const std::string& from, const std::string& to, int n) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) at = text.find(from, at == std::string::npos ? 0 : at + 1);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A field changed outside the key, by hand in the document, applies and
// then plans unchanged: its block still selects the record.
TEST(RecordKeyExport, AChangeOutsideTheKeyPlansUnchangedOnceApplied) {
  struct Case {
    const char* name;
    std::string from, to;
    int occurrence;
  };
  const std::vector<Case> cases = {
      {"an archiver's Description", "Description=RAR\r\n", "Description=RAR archiver\r\n", 1},
      {"an event's Name", "Name=Weekly mail poll\r\n", "Name=Mail poll\r\n", 1},
      {"a message base's Name", "Name=Harbour chatter\r\n", "Name=Chatter\r\n", 1},
      {"a message base's Index", "\r\nIndex=1\r\n", "\r\nIndex=7\r\n", 1},
      {"a protocol's Description", "Description=Zmodem\r\n", "Description=Z\r\n", 1},
      {"a server's Port", "\r\nPort=23\r\n", "\r\nPort=2323\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir directory;
    const std::string root = directory.File("demo");
    MakeDemo(root);
    const std::string changed = Replaced(Exported(root), c.from, c.to, c.occurrence);
    const std::string path = directory.File("changed.txt");
    testing::WriteFileText(path, changed);
    const CommandResult applied = RunState({root, path, "--apply"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_TRUE(applied.out.starts_with("Action=Applied\r\n")) << applied.out;
    const CommandResult replanned = RunState({root, path});
    EXPECT_EQ(replanned.status, 0) << replanned.err;
    EXPECT_EQ(replanned.out, Lines({"Action=Unchanged"}));
    EXPECT_EQ(replanned.err, "");
    EXPECT_EQ(Exported(root), changed);
  }
}

// Another record appended (by its own command or by set-record) or removed
// leaves every other block of its file byte for byte, and the document
// exported before still plans unchanged after an append.
TEST(RecordKeyExport, AnotherRecordAddedOrRemovedChangesNoOtherBlock) {
  struct Case {
    const char* name;
    const char* file;
    // Changes the installation at ROOT, with a directory for requests.
    std::function<void(const std::string& root, const testing::TempDir& directory)> change;
    int removed;  // the record removed, or -1 when one is appended at the end
  };
  const auto apply = [](const Arguments& args) {
    const CommandResult result = testing::RunInProcess(args);
    EXPECT_EQ(result.status, 0) << result.err;
  };
  const std::vector<Case> cases = {
      {"an archiver of a Description already held, by set-archive", "archive.dat",
       [&](const std::string& root, const testing::TempDir& directory) {
         const std::string request = directory.File("lha.ini");
         testing::WriteFileText(request, "[Fields]\r\nActive=true\r\nDescription=RAR\r\n");
         apply({"set-archive", root, "lha", "Linux", request, "--apply"});
       },
       -1},
      {"a message base of an Index already held, by set-record", "mbases.dat",
       [&](const std::string& root, const testing::TempDir& directory) {
         const std::string request = directory.File("boats.ini");
         testing::WriteFileText(request,
                                "[Match]\r\nFileName=boats\r\n[Options]\r\nCreate=true\r\n"
                                "[Fields]\r\nIndex=1\r\nName=Boats\r\n");
         apply({"set-record", root, "mbases.dat", request, "--apply"});
       },
       -1},
      {"the first archiver, removed", "archive.dat",
       [](const std::string& root, const testing::TempDir&) {
         const std::string path = root + "/data/archive.dat";
         const std::int32_t size = LoadRecordCatalog(root)->FindType("RecArchive")->Size;
         Bytes bytes = testing::ReadFileBytesForTest(path);
         bytes.erase(bytes.begin(), bytes.begin() + size);
         testing::WriteFileBytes(path, bytes);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir directory;
    const std::string root = directory.File("demo");
    MakeDemo(root);
    const std::string before = Exported(root);
    c.change(root, directory);
    const std::string after = Exported(root);
    std::vector<std::string> expected = FileBlocks(before, c.file);
    std::vector<std::string> blocks = FileBlocks(after, c.file);
    if (c.removed < 0) {
      ASSERT_EQ(blocks.size(), expected.size() + 1);
      blocks.pop_back();
    } else {
      expected.erase(expected.begin() + c.removed);
    }
    EXPECT_EQ(blocks, expected);
    if (c.removed < 0) {
      const std::string kept = directory.File("kept.txt");
      testing::WriteFileText(kept, before);
      const CommandResult plan = RunState({root, kept});
      EXPECT_EQ(plan.status, 0) << plan.err;
      EXPECT_EQ(plan.out, Lines({"Action=Unchanged"}));
    }
  }
}

// A document of installation A applied to a fresh installation B appends
// the records B lacks, and B then exports A's document and plans it
// unchanged. Only blocks of files of several records carry Create, and no
// block numbers a record by UniqueField.
TEST(RecordKeyExport, ADocumentAppendsTheRecordsAnotherInstallationLacks) {
  testing::TempDir directory;
  const std::string a = directory.File("a");
  const std::string b = directory.File("b");
  MakeDemo(a);
  MakeDemo(b);
  const std::string lha = directory.File("lha.ini");
  testing::WriteFileText(lha, "[Fields]\r\nActive=true\r\nDescription=LHA\r\n");
  const std::string group = directory.File("group.ini");
  testing::WriteFileText(group,
                         "[Match]\r\nName=Trading\r\n[Options]\r\nCreate=true\r\n"
                         "[Fields]\r\nAccess=s20\r\n");
  for (const Arguments& args : {Arguments{"set-archive", a, "lha", "Linux", lha, "--apply"},
                                Arguments{"set-record", a, "groups_g.dat", group, "--apply"}}) {
    const CommandResult result = testing::RunInProcess(args);
    ASSERT_EQ(result.status, 0) << result.err;
  }
  const std::string document = Exported(a);
  EXPECT_EQ(document.find("UniqueField"), std::string::npos);
  const std::vector<std::string> config = FileBlocks(document, "velkor.dat");
  ASSERT_EQ(config.size(), 1u);
  EXPECT_TRUE(config[0].starts_with("[set-record velkor.dat]\r\n[Fields]\r\n"));
  EXPECT_EQ(config[0].find("[Options]"), std::string::npos);
  const std::vector<std::string> archivers = FileBlocks(document, "archive.dat");
  ASSERT_FALSE(archivers.empty());
  EXPECT_TRUE(archivers.back().starts_with(
      "[set-record archive.dat]\r\n[Match]\r\nExtension=LHA\r\nOSType=1\r\n[Fields]\r\n"));
  EXPECT_TRUE(archivers.back().ends_with("\r\n[Options]\r\nCreate=true"));

  const std::string path = directory.File("a.txt");
  testing::WriteFileText(path, document);
  const CommandResult applied = RunState({b, path, "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_TRUE(applied.out.starts_with("Action=Applied\r\n")) << applied.out;
  EXPECT_EQ(RunState({b, path}).out, Lines({"Action=Unchanged"}));
  EXPECT_EQ(Exported(b), document);
  for (const char* file : {"archive.dat", "groups_g.dat"}) {
    EXPECT_EQ(testing::ReadFileBytesForTest(b + "/data/" + file),
              testing::ReadFileBytesForTest(a + "/data/" + file))
        << file;
  }
}

// The event ban-event manages is selected by its name, as ban-event finds
// it: moved to an installation whose ban event has another UID, the document
// changes that event, and ban-event still finds exactly one; moved to one
// without it, the document appends it once.
TEST(RecordKeyExport, TheBanEventIsSelectedAsBanEventFindsIt) {
  testing::TempDir directory;
  const std::string ban = directory.File("ban.ini");
  testing::WriteFileText(ban, "[Fields]\r\nActive=true\r\nShell=powershell -File ban.ps1\r\n");
  const std::string event = directory.File("event.ini");
  testing::WriteFileText(event,
                         "[Match]\r\nUID=9\r\n[Options]\r\nCreate=true\r\n"
                         "[Fields]\r\nName=Hourly poll\r\nEventType=2\r\n");
  const std::string a = directory.File("a");
  const std::string other_uid = directory.File("other-uid");
  const std::string without = directory.File("without");
  for (const std::string& root : {a, other_uid, without}) MakeDemo(root);
  // UID 9 first makes ban-event give the other installation's ban event UID 10.
  for (const Arguments& args : {Arguments{"ban-event", a, ban, "--apply"},
                                Arguments{"set-record", other_uid, "event.dat", event, "--apply"},
                                Arguments{"ban-event", other_uid, ban, "--apply"}}) {
    const CommandResult result = testing::RunInProcess(args);
    ASSERT_EQ(result.status, 0) << result.err;
  }
  const std::string document = RunState({"export", a, "event.dat"}).out;
  EXPECT_NE(document.find("[Match]\r\nName=Firewall Ban PowerShell\r\n[Fields]\r\nUID=6\r\n"),
            std::string::npos)
      << document;
  const std::string path = directory.File("events.txt");
  testing::WriteFileText(path, document);
  for (const std::string& root : {other_uid, without}) {
    SCOPED_TRACE(root);
    const CommandResult applied = RunState({root, path, "--apply"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(RunState({root, path}).out, Lines({"Action=Unchanged"}));
    const CommandResult again = testing::RunInProcess({"ban-event", root, ban});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.out.starts_with("Action=Unchanged\r\n")) << again.out;
  }
}

// Without a usable key (no row for the file, or a key that records repeat)
// the export selects by the rule over the data, and its blocks plan
// unchanged without Create.
TEST(RecordKeyExport, FilesWithoutAUsableKeyKeepTheRuleOverTheData) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<testing::FieldValues> records;
    std::string expected;  // from the selection comment to the first Match
  };
  const std::vector<Case> cases = {
      {"a file without a key",
       "security.dat",
       {{{"Description", "New user"}, {"Time", "30"}}, {{"Description", "Sysop"}, {"Time", "9"}}},
       "# records are selected by Description\r\n\r\n[set-record security.dat]\r\n[Match]\r\n"
       "Description=New user\r\n[Fields]\r\n"},
      {"a key that records repeat",
       "mbases.dat",
       {{{"Index", "1"}, {"FileName", "general"}, {"Name", "General"}},
        {{"Index", "2"}, {"FileName", "general"}, {"Name", "Other"}}},
       "# records are selected by Index\r\n\r\n[set-record mbases.dat]\r\n[Match]\r\nIndex=1\r\n"
       "[Fields]\r\n"},
      {"a pair key that records repeat",
       "protocol.dat",
       {{{"Key", "Z"}, {"OSType", "1"}, {"Description", "Zmodem"}},
        {{"Key", "Z"}, {"OSType", "1"}, {"Description", "Zmodem 8k"}}},
       "# records are selected by Description\r\n\r\n[set-record protocol.dat]\r\n[Match]\r\n"
       "Description=Zmodem\r\n[Fields]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StateRoot state;
    const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(state.Root());
    const TRecordType& type = *catalog->FindType(Row(c.file).RecordTypeName);
    state.Install().WriteFile(std::string("data/") + c.file,
                              testing::BuildRecords(type, c.records));
    const std::string document = Exported(state.Root());
    EXPECT_NE(document.find(c.expected), std::string::npos);
    // An append would land at the file's end, not where the record belongs.
    for (const std::string& block : FileBlocks(document, c.file)) {
      EXPECT_EQ(block.find("[Options]"), std::string::npos) << block;
    }
    const CommandResult plan = RunState({state.Root(), state.Document(document)});
    EXPECT_EQ(plan.out, Lines({"Action=Unchanged"})) << plan.err;
  }
}

}  // namespace
}  // namespace corvane
