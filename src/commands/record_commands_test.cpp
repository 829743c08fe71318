#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/root.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "support/platform_facts.h"
#include "support/record_fixtures.h"

namespace corvane {
namespace {

using testing::ExpectOutputAndUntouched;
using testing::ExpectRefusedAndUntouched;
using testing::Installation;
using testing::InstallationOptions;
using testing::Lines;
using testing::PutString;
using testing::SplitLines;
using testing::records::Protocols;
using testing::records::RecordFiles;

constexpr std::size_t kProtocol = 187;

TEST(RecordCommandArguments, AreCheckedBeforeRoot) {
  const char* const schema = "Use schema ROOT FILE.";
  const char* const list = "Use list ROOT FILE [FIELD ...].";
  const char* const set = "Use set-record ROOT FILE REQUEST [--apply].";
  const struct {
    Arguments args;
    const char* message;
  } cases[] = {
      {{"schema", "nowhere"}, schema},
      {{"SCHEMA", "nowhere", "event.dat", "Name"}, schema},
      {{"list", "nowhere"}, list},
      {{"List"}, list},
      {{"set-record", "nowhere", "event.dat"}, set},
      {{"set-record", "nowhere", "event.dat", "r.ini", "--APPLY"}, set},
      {{"Set-Record", "nowhere", "event.dat", "r.ini", "--apply", "x"}, set},
      {{"list", "nowhere", "event.dat", "Name"}, "Cannot resolve the existing directory."},
      {{"set-record", "nowhere", "event.dat", "r.ini", "--apply"},
       "Cannot resolve the existing directory."},
  };
  for (const auto& c : cases) {
    const testing::CommandResult result = testing::RunInProcess(c.args);
    EXPECT_EQ(result.status, 2) << c.args[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testing::ErrorLine(c.message)) << c.args.size();
  }
}

using SchemaCommand = RecordFiles;

TEST_F(SchemaCommand, PrintsAWholeLayoutUnderTheCatalogSpellings) {
  ExpectOutputAndUntouched(install_, {"schema", Root(), "Protocol.DAT"},
                           Lines({"File=protocol.dat",
                                  "Type=RecProtocol",
                                  "RecordBytes=187",
                                  "Field.OSType=0,1,unsigned",
                                  "Field.Active=1,1,boolean",
                                  "Field.Batch=2,1,boolean",
                                  "Field.Key=3,1,char",
                                  "Field.Description=4,41,string,40",
                                  "Field.SendCmd=45,61,string,60",
                                  "Field.RecvCmd=106,61,string,60",
                                  "Field.Res[1]=167,1,unsigned",
                                  "Field.Res[2]=168,1,unsigned",
                                  "Field.Res[3]=169,1,unsigned",
                                  "Field.Res[4]=170,1,unsigned",
                                  "Field.Res[5]=171,1,unsigned",
                                  "Field.Res[6]=172,1,unsigned",
                                  "Field.Res[7]=173,1,unsigned",
                                  "Field.Res[8]=174,1,unsigned",
                                  "Field.Res[9]=175,1,unsigned",
                                  "Field.Res[10]=176,1,unsigned",
                                  "Field.Res[11]=177,1,unsigned",
                                  "Field.Res[12]=178,1,unsigned",
                                  "Field.Res[13]=179,1,unsigned",
                                  "Field.Res[14]=180,1,unsigned",
                                  "Field.Res[15]=181,1,unsigned",
                                  "Field.Res[16]=182,1,unsigned",
                                  "Field.Res[17]=183,1,unsigned",
                                  "Field.Res[18]=184,1,unsigned",
                                  "Field.Res[19]=185,1,unsigned",
                                  "Field.Res[20]=186,1,unsigned"}));
}

TEST_F(SchemaCommand, NeverReadsTheFile) {
  // Absent, then present but no whole records.
  for (const bool present : {false, true}) {
    std::filesystem::remove(install_.PathOf("data/event.dat"));
    if (present) install_.WriteFile("data/event.dat", BytesOf("7 bytes"));
    const testing::CommandResult result = testing::RunInProcess({"schema", Root(), "EVENT.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    // 16 fields, Reserved[1..135], Options and ExecCount, Res[1..80].
    ASSERT_EQ(lines.size(), 3u + 16 + 135 + 2 + 80);
    EXPECT_EQ(lines[0], "File=event.dat");
    EXPECT_EQ(lines[1], "Type=RecEvent");
    EXPECT_EQ(lines[2], "RecordBytes=640");
    EXPECT_EQ(lines[3], "Field.UID=0,4,unsigned");
    EXPECT_EQ(lines[6], "Field.Name=6,41,string,40");
    EXPECT_EQ(lines[10], "Field.ExecDays=50,4,set,0-6");
    EXPECT_EQ(lines[18], "Field.NodeMask=385,32,set,1-250");
    EXPECT_EQ(lines[19], "Field.Reserved[1]=417,1,unsigned");
    EXPECT_EQ(lines[154], "Field.Options=552,4,unsigned");
    EXPECT_EQ(lines.back(), "Field.Res[80]=639,1,unsigned");
  }
}

TEST_F(SchemaCommand, MarksCredentialsAndShowsEveryKind) {
  const struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"velkor.dat", "Field.SysPass=1082,21,string,20,secret"},
      {"velkor.dat", "Field.NewUserPW=1124,21,string,20,secret"},
      {"velkor.dat", "Field.PasswordDays=1182,2,unsigned"},
      {"velkor.dat", "Field.NewUserFlags=1185,4,set,1-26"},
      {"velkor.dat", "Field.Login.MinPassLen=2017,1,unsigned"},
      {"velkor.dat", "Field.Login.DefaultZone=2019,2,signed"},
      {"velkor.dat", "Field.TermColors[1][16]=1282,1,unsigned"},
      {"velkor.dat", "Field.QuoteChars[4]=1287,1,char"},
      {"servers.dat", "Field.KeyPass=342,31,string,30,secret"},
      {"servers.dat", "Field.Port=75,2,unsigned"},
      {"echonode.dat", "Field.Address.Zone=41,2,unsigned"},
      {"echonode.dat", "Field.PacketPass=64,9,string,8,secret"},
      {"echonode.dat", "Field.AreaFixPW=73,21,string,20,secret"},
      {"echonode.dat", "Field.Groups=95,32,set,1-64"},
      {"qwknet.dat", "Field.FtpUser=123,41,string,40"},
      {"qwknet.dat", "Field.FtpPass=164,41,string,40,secret"},
      {"qwknet.dat", "Field.Hours[23]=228,1,boolean"},
      {"fbases.dat", "Field.ListEOL=502,32,set,0-255"},
      {"history.dat", "Field.TrafficBytes=128,8,unsigned"},
      {"security.dat", "Field.TimeAdjust=84,1,signed"},
  };
  for (const auto& c : cases) {
    const testing::CommandResult result = testing::RunInProcess({"schema", Root(), c.file});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\r\n" + std::string(c.line) + "\r\n"), std::string::npos)
        << c.file << ": " << c.line;
  }
}

TEST_F(SchemaCommand, RefusesWhatTheCatalogRefuses) {
  ExpectRefusedAndUntouched(install_, {"schema", Root(), "users.dat"},
                            "users.dat holds personal data and is not accessible.");
  ExpectRefusedAndUntouched(install_, {"schema", Root(), "CALLERS.DAT"},
                            "callers.dat holds personal data and is not accessible.");
  ExpectRefusedAndUntouched(install_, {"schema", Root(), "notes.dat"},
                            "Unknown Velkor DAT file; see --help.");
  install_.SetConfigField("DataPath", "data");
  install_.SaveConfig();
  ExpectRefusedAndUntouched(install_, {"schema", Root(), "event.dat"},
                            "Native data directory must be absolute.");
  // velkor.dat lies in ROOT whatever DataPath says.
  const testing::CommandResult result = testing::RunInProcess({"schema", Root(), "velkor.dat"});
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(SchemaQualification, NeedsNoQualifiedExecutable) {
  InstallationOptions options;
  options.executable = testing::Executable::kNone;
  Installation install(options);
  const testing::CommandResult result =
      testing::RunInProcess({"schema", install.Root(), "mbases.dat"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with(Lines(
      {"File=mbases.dat", "Type=RecMessageBase", "RecordBytes=711", "Field.Index=0,2,unsigned"})));
}

using ListCommand = RecordFiles;

TEST_F(ListCommand, PrintsEveryRecordWithoutReservedLeaves) {
  ExpectOutputAndUntouched(install_, {"LIST", Root(), "protocol.dat"},
                           Lines({"File=protocol.dat",
                                  "Records=3",
                                  "0.OSType=0",
                                  "0.Active=true",
                                  "0.Batch=false",
                                  "0.Key=Z",
                                  "0.Description=Zmodem",
                                  "0.SendCmd=sz -b %1",
                                  "0.RecvCmd=rz -b",
                                  "1.OSType=3",
                                  "1.Active=false",
                                  "1.Batch=true",
                                  "1.Key=K",
                                  "1.Description=Kermit\\x09batch",
                                  "1.SendCmd=kermit -s %1",
                                  "1.RecvCmd=kermit -r",
                                  "2.OSType=1",
                                  "2.Active=true",
                                  "2.Batch=false",
                                  "2.Key=Y",
                                  "2.Description=Ymodem",
                                  "2.SendCmd=sb %1",
                                  "2.RecvCmd=rb"}));
}

TEST_F(ListCommand, FieldsChooseTheLeavesButNotTheirOrder) {
  ExpectOutputAndUntouched(install_, {"list", Root(), "protocol.dat", "RecvCmd", "key", "KEY"},
                           Lines({"File=protocol.dat", "Records=3", "0.Key=Z", "0.RecvCmd=rz -b",
                                  "1.Key=K", "1.RecvCmd=kermit -r", "2.Key=Y", "2.RecvCmd=rb"}));
  ExpectOutputAndUntouched(
      install_, {"list", Root(), "event.dat", "Name", "name"},
      Lines({"File=event.dat", "Records=2", "0.Name=Nightly", "1.Name=Weekly"}));
  // A reserved leaf is printed when named.
  ExpectOutputAndUntouched(
      install_, {"list", Root(), "protocol.dat", "res[1]"},
      Lines({"File=protocol.dat", "Records=3", "0.Res[1]=165", "1.Res[1]=255", "2.Res[1]=0"}));
}

TEST_F(ListCommand, NeverPrintsACredential) {
  PutString(install_.Config(), 1082, 20, "hunter2");      // SysPass
  PutString(install_.Config(), 1103, 20, "matrix-key");   // MatrixPass
  PutString(install_.Config(), 1124, 20, "open-sesame");  // NewUserPW
  install_.SaveConfig();
  const testing::CommandResult result = testing::RunInProcess({"list", Root(), "velkor.dat"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* secret : {"hunter2", "matrix-key", "open-sesame"}) {
    EXPECT_EQ(result.out.find(secret), std::string::npos) << secret;
  }
  const std::vector<std::string> lines = SplitLines(result.out);
  EXPECT_EQ(lines[0], "File=velkor.dat");
  EXPECT_EQ(lines[1], "Records=1");
  for (const char* shown : {"0.BBSName=Harbour Light BBS", "0.PasswordDays=0",
                            "0.Login.MinPassLen=0", "0.Qwk.BBSID="}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), shown), lines.end()) << shown;
  }
  for (const std::string& line : lines) {
    const std::string key = line.substr(0, line.find('='));
    for (const char* hidden : {"0.SysPass", "0.MatrixPass", "0.NewUserPW"}) EXPECT_NE(key, hidden);
    for (const char* hidden : {"Res[", "Unused[", "Reserved["}) {
      EXPECT_EQ(key.find(hidden), std::string::npos) << line;
    }
  }

  install_.WriteFile("data/servers.dat", testing::ServerRecord({.protocol = "SSH", .port = 22}));
  const char* const message = "KeyPass is a credential and is never printed.";
  ExpectRefusedAndUntouched(install_, {"list", Root(), "servers.dat", "Port", "keypass"}, message);
  ExpectRefusedAndUntouched(install_, {"list", Root(), "velkor.dat", "BBSName", "SYSPASS"},
                            "SysPass is a credential and is never printed.");
}

TEST_F(ListCommand, RefusalsComeBeforeAnyLine) {
  install_.WriteFile("data/servers.dat", testing::ServerRecord({.protocol = "SSH", .port = 22}));
  const struct {
    Arguments args;
    std::string message;
  } cases[] = {
      {{"list", Root(), "users.dat"}, "users.dat holds personal data and is not accessible."},
      {{"list", Root(), "servers.dat", "Port", "Porrt"},
       "Unknown field Porrt in ServerInfoRecord."},
      {{"list", Root(), "servers.dat", "Res"}, "Unknown field Res in ServerInfoRecord."},
      {{"list", Root(), "fbases.dat"},
       platform::OpenFailureMessage(
           platform::JoinPath(ResolveRoot(install_.DataDir()), "fbases.dat"),
           testing::MissingFileText())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    ExpectRefusedAndUntouched(install_, c.args, c.message);
  }
}

TEST_F(ListCommand, RefusesAFileOfPartialRecords) {
  Bytes protocols = Protocols();
  protocols.push_back(0);
  install_.WriteFile("data/protocol.dat", protocols);
  ExpectRefusedAndUntouched(install_, {"list", Root(), "protocol.dat", "Key"},
                            "protocol.dat size does not match RecProtocol.");
}

TEST_F(ListCommand, AnEmptyFileHasNoRecords) {
  install_.WriteFile("data/protocol.dat", {});
  ExpectOutputAndUntouched(install_, {"list", Root(), "protocol.dat"},
                           Lines({"File=protocol.dat", "Records=0"}));
}

TEST_F(ListCommand, StopsAtAValueThatCannotBePrinted) {
  Bytes protocols = Protocols();
  protocols[kProtocol + 4] = 41;  // record 1: Description longer than its capacity
  install_.WriteFile("data/protocol.dat", protocols);
  ExpectRefusedAndUntouched(
      install_, {"list", Root(), "protocol.dat", "description", "Key"},
      "Invalid Pascal short-string length in Description.",
      Lines({"File=protocol.dat", "Records=3", "0.Key=Z", "0.Description=Zmodem", "1.Key=K"}));
}

TEST_F(ListCommand, ReadsFilesUpToTheDatBound) {
  // The most 111-byte group records that fit in 16 MiB, then one more.
  const std::size_t records = (std::size_t{16} << 20) / 111;
  Bytes groups(records * 111, 0);
  PutString(groups, (records - 1) * 111, 30, "Last");
  install_.WriteFile("data/groups_f.dat", groups);
  const testing::CommandResult result =
      testing::RunInProcess({"list", Root(), "groups_f.dat", "Name"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with(
      Lines({"File=groups_f.dat", "Records=" + std::to_string(records), "0.Name="})));
  EXPECT_TRUE(result.out.ends_with(
      Lines({std::to_string(records - 2) + ".Name=", std::to_string(records - 1) + ".Name=Last"})));

  groups.resize(groups.size() + 111);
  install_.WriteFile("data/groups_f.dat", groups);
  ExpectRefusedAndUntouched(install_, {"list", Root(), "groups_f.dat", "Name"},
                            "File exceeds the supported DAT size.");
}

}  // namespace
}  // namespace corvane
