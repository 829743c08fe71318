// set-record through the whole program: refusals that leave every byte as it
// was, plans, unchanged reports and applied writes with their backup sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/record_fixtures.h"

namespace corvane {
namespace {

using testing::AppliedWrite;
using testing::ExpectApplied;
using testing::ExpectOutputAndUntouched;
using testing::ExpectRefusedAndUntouched;
using testing::Installation;
using testing::InstallationOptions;
using testing::Lines;
using testing::PutString;
using testing::PutUnsigned;
using testing::records::Events;
using testing::records::Protocols;
using testing::records::RecordFiles;

// Record sizes in bytes; record n starts at n times the size, so protocol record 1 starts at 187
// and event record 2 at 1280. They are plain numbers, not taken from the catalog, so a wrong
// layout cannot shift the expected bytes along with the result.
constexpr std::size_t kProtocol = 187;
constexpr std::size_t kEvent = 640;

// The whole output of a plan. The argument is the index of the matched record, or New when one
// would be appended.
std::string Plan(const std::string& record) {
  return Lines({"Action=Plan", "Operation=set-record", "Record=" + record, "RequiresStopped=true"});
}

// Unlike the plan, an applied append reports the index the new record got, so the last argument is
// a number in both cases.
AppliedWrite RecordWrite(const std::string& target, const Bytes& inspected, const Bytes& written,
                         const std::string& record) {
  return {"set-record", target, inspected, written, {"Record=" + record}, "DataSHA256"};
}

using SetRecordCommand = RecordFiles;

// The values probe limits from just outside: -129 does not fit a signed byte, and 27 is one above
// the last member, 26. Setting uid in Fields clashes with UniqueField=UID although the letter case
// differs.
TEST_F(SetRecordCommand, RefusalsWriteNothing) {
  const struct {
    const char* file;
    const char* request;
    std::string message;
  } cases[] = {
      {"protocol.dat", "[Match]\nKey=Z\n[Fields]\nActive=false\n[Options]\nCreat=true\n",
       "Options are Create and UniqueField."},
      {"protocol.dat", "[Match]\nKey=Z\n[Fields]\nActive=false\n[Options]\nCreate=yes\n",
       "Create is true or false."},
      {"velkor.dat", "[Match]\nBBSName=Harbour Light BBS\n[Fields]\nBBSName=x\n",
       "velkor.dat holds one record; use only Fields."},
      {"VELKOR.DAT", "[Fields]\nBBSName=x\n[Options]\nCreate=True\n",
       "velkor.dat holds one record; use only Fields."},
      {"protocol.dat", "[Fields]\nActive=false\n", "A Match section selects the record to change."},
      // The header is what makes velkor.dat load again, restore included.
      {"velkor.dat", "[Fields]\nDataVersion=1.12 A48\n",
       "The data-version header of velkor.dat cannot be changed."},
      {"protocol.dat", "[Match]\nActive=true\n[Fields]\nBatch=true\n",
       "Match selects 2 records; add fields to select one."},
      {"protocol.dat", "[Match]\nKey=Q\n[Fields]\nBatch=true\n[Options]\nCreate=false\n",
       "No record matches; set Create=true to append one."},
      {"protocol.dat",
       "[Match]\nKey=Q\n[Fields]\nBatch=true\n[Options]\nCreate=true\nUniqueField=Description\n",
       "UniqueField must be numeric."},
      {"protocol.dat",
       "[Match]\nKey=Q\n[Fields]\nBatch=true\n[Options]\nCreate=true\nUniqueField=Res[1]\n",
       "Res[1] is outside its native range."},
      {"event.dat", "[Match]\nUID=4\n[Fields]\nuid=5\n[Options]\nUniqueField=UID\n",
       "UniqueField is assigned by corvane."},
      {"protocol.dat", "[Match]\nOSType=abc\n[Fields]\nBatch=true\n",
       "OSType needs an unsigned number."},
      {"protocol.dat", "[Match]\nKey=Z\n[Fields]\nBatch=true\nDescriptionn=x\n",
       "Unknown field Descriptionn in RecProtocol."},
      {"protocol.dat", "[Match]\nKey=Z\n[Fields]\nDescription=tab\there\n",
       "Values are printable ASCII; write other bytes as \\xNN."},
      {"security.dat", "[Match]\nDescription=Sysop\n[Fields]\nTimeAdjust=-129\n",
       "TimeAdjust is outside its native range."},
      {"security.dat", "[Match]\nDescription=Sysop\n[Fields]\nAccessFlags=1,27\n",
       "AccessFlags holds members 1..26 only."},
      {"protocol.dat", "[Match]\nKey=Z\n", "Request has no Fields section entries."},
      {"users.dat", "[Match]\nUserID=1\n[Fields]\nSecurity=255\n",
       "users.dat holds personal data and is not accessible."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string request = Request(c.request);
    // The message must be the same without and with --apply. One installation serves every case
    // because none of them may change it.
    ExpectRefusedAndUntouched(install_, {"set-record", Root(), c.file, request}, c.message);
    ExpectRefusedAndUntouched(install_, {"set-record", Root(), c.file, request, "--apply"},
                              c.message);
  }
}

// Two events of 640 bytes less one byte leave 1279, which is not a whole number of records. The
// request is bad as well, so getting the size message shows that the data file is checked before
// the request is parsed.
TEST_F(SetRecordCommand, RefusesAFileOfPartialRecordsBeforeTheRequest) {
  Bytes events = Events();
  events.resize(events.size() - 1);
  install_.WriteFile("data/event.dat", events);
  ExpectRefusedAndUntouched(install_, {"set-record", Root(), "event.dat", Request("[Bogus]\n")},
                            "event.dat size does not match RecEvent.");
}

// Neither half is enough alone: kBuild1 under release A48 and an unqualified executable under A49
// are both refused. No --apply is given, because set-record asks for the qualified executable even
// to plan.
TEST(SetRecordQualification, EvenAPlanNeedsAQualifiedA49) {
  for (const auto& [release, executable] : {std::pair{"A48", testing::Executable::kBuild1},
                                            {"A49", testing::Executable::kUnqualified}}) {
    SCOPED_TRACE(release);
    InstallationOptions options;
    options.release = release;
    options.executable = executable;
    Installation install(options);
    // The data file and the request would be accepted elsewhere, so only the qualification can
    // cause the refusal.
    install.WriteFile("data/protocol.dat", Protocols());
    install.WriteFile("r.ini", BytesOf("[Match]\nKey=Z\n[Fields]\nBatch=true\n"));
    ExpectRefusedAndUntouched(
        install, {"set-record", install.Root(), "protocol.dat", install.PathOf("r.ini")},
        "Native binary is not qualified for writing this record profile.");
    // Reading needs no qualification.
    const testing::CommandResult result =
        testing::RunInProcess({"list", install.Root(), "protocol.dat", "Key"});
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

// Match looks at the stored values, so Active=false can select the record that Fields then sets to
// true. Field names, TRUE and Protocol.Dat are accepted in any letter case, and the target is
// still data/protocol.dat.
TEST_F(SetRecordCommand, PlansThenAppliesAChangeOfOneRecord) {
  const std::string request =
      Request("[Match]\nkey=K\nActive=false\n[Fields]\nDescription=Kermit\nActive=TRUE\n");
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "protocol.dat", request}, Plan("1"));
  Bytes expected = Protocols();
  // Record 1 starts at 187, so its Description is at 191 and its Active at 188; the other bytes
  // must stay.
  PutString(expected, kProtocol + 4, 40, "Kermit");
  expected[kProtocol + 1] = 1;
  ExpectApplied(install_, {"set-record", Root(), "Protocol.Dat", request, "--apply"},
                RecordWrite("data/protocol.dat", Protocols(), expected, "1"));
}

// Batch=0 is another spelling of false, which record 2 already holds, so the edit yields equal
// bytes. The report is then Unchanged in place of a plan, and --apply has nothing to write.
TEST_F(SetRecordCommand, AChangeToTheSameBytesIsUnchangedEvenWithApply) {
  const std::string request = Request("[Match]\nKey=Y\n[Fields]\nDescription=Ymodem\nBatch=0\n");
  const std::string unchanged = Lines({"Action=Unchanged", "Record=2"});
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "protocol.dat", request}, unchanged);
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "protocol.dat", request, "--apply"},
                           unchanged);
}

TEST_F(SetRecordCommand, AppendsToAnEmptyFile) {
  // An empty file counts as zero whole records, not as a partial one.
  install_.WriteFile("data/event.dat", {});
  const std::string match = "[Match]\nName=Ban 10.0.0.1\n[Fields]\nEventType=5\n";
  // This refusal holds even with --apply and leaves the file empty for the append below.
  ExpectRefusedAndUntouched(
      install_,
      {"set-record", Root(), "event.dat", Request(match + "[Options]\nCreate=false\n"), "--apply"},
      "No record matches; set Create=true to append one.");

  const std::string request = Request(match + "[Options]\nCreate=true\nUniqueField=UID\n");
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "event.dat", request}, Plan("New"));
  // An appended record starts as zero bytes and takes the Match values as well as the Fields: Name
  // at 6 comes from Match, EventType at 47 from Fields. With no UID in use yet, UniqueField
  // assigns 1.
  Bytes expected(kEvent, 0);
  PutUnsigned(expected, 0, 4, 1);
  PutString(expected, 6, 40, "Ban 10.0.0.1");
  expected[47] = 5;
  ExpectApplied(install_, {"set-record", Root(), "event.dat", request, "--apply"},
                RecordWrite("data/event.dat", {}, expected, "0"));
}

// Options comes first here because the sections of a request may stand in any order.
TEST_F(SetRecordCommand, AppendsWithTheNextUniqueNumber) {
  const std::string request = Request(
      "[Options]\nUniqueField=uid\nCreate=true\n[Match]\nName=Monthly\n[Fields]\nShell=run.cmd\n");
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "event.dat", request}, Plan("New"));
  Bytes expected = Events();
  // Growing from 1280 to 1920 bytes keeps both old records and zero-fills the third, whose Name is
  // at 1286 and Shell at 1337.
  expected.resize(3 * kEvent, 0);
  PutUnsigned(expected, 2 * kEvent, 4, 10);  // above UIDs 4 and 9
  PutString(expected, 2 * kEvent + 6, 40, "Monthly");
  PutString(expected, 2 * kEvent + 57, 160, "run.cmd");
  ExpectApplied(install_, {"set-record", Root(), "event.dat", request, "--apply"},
                RecordWrite("data/event.dat", Events(), expected, "2"));
}

// velkor.dat holds one record, so no Match is given and the index is 0. The dot in
// Login.MinPassLen reaches a field inside a nested record.
TEST_F(SetRecordCommand, ChangesTheConfigurationRecordWithFieldsAlone) {
  const std::string request = Request("[Fields]\nbbsname=Lighthouse BBS\nLogin.MinPassLen=8\n");
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "velkor.dat", request}, Plan("0"));
  Bytes expected = install_.Config();
  PutString(expected, 989, 30, "Lighthouse BBS");
  expected[2017] = 8;
  ExpectApplied(install_, {"set-record", Root(), "velkor.dat", request, "--apply"},
                RecordWrite("velkor.dat", install_.Config(), expected, "0"));
}

// The credential serves both to match and as the new value. The output is compared with the whole
// plan text, so printing either value would fail the test.
TEST_F(SetRecordCommand, TakesCredentialsWithoutPrintingThem) {
  Bytes server = testing::ServerRecord({.protocol = "SSH", .port = 22});
  PutString(server, 342, 30, "old-secret");  // KeyPass
  install_.WriteFile("data/servers.dat", server);
  const std::string request =
      Request("[Match]\nKeyPass=old-secret\n[Fields]\nKeyPass=new-secret\nRes[1]=7\n");
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "servers.dat", request}, Plan("0"));
  Bytes expected = server;
  PutString(expected, 342, 30, "new-secret");
  // Res[1] names one element of an array, here the single byte at 88.
  expected[88] = 7;
  ExpectApplied(install_, {"set-record", Root(), "servers.dat", request, "--apply"},
                RecordWrite("data/servers.dat", server, expected, "0"));
}

// DataPath is followed for reading and planning; a target outside the root is refused only once
// --apply is given.
TEST_F(SetRecordCommand, ADataDirectoryOutsideRootIsReadAndPlannedButNeverWritten) {
  testing::TempDir elsewhere;
  testing::WriteFileBytes(elsewhere.File("protocol.dat"), Protocols());
  install_.SetConfigField("DataPath", elsewhere.File(""));
  install_.SaveConfig();
  const std::string request = Request("[Match]\nKey=Z\n[Fields]\nBatch=true\n");

  EXPECT_EQ(testing::RunInProcess({"schema", Root(), "protocol.dat"}).status, 0);
  ExpectOutputAndUntouched(
      install_, {"list", Root(), "protocol.dat", "Batch"},
      Lines({"File=protocol.dat", "Records=3", "0.Batch=false", "1.Batch=true", "2.Batch=false"}));
  ExpectOutputAndUntouched(install_, {"set-record", Root(), "protocol.dat", request}, Plan("0"));
  ExpectRefusedAndUntouched(install_, {"set-record", Root(), "protocol.dat", request, "--apply"},
                            "DAT target must remain inside the root.");
  // This file lies outside the installation the helper is given, so its bytes are compared
  // separately.
  EXPECT_EQ(testing::ReadFileBytesForTest(elsewhere.File("protocol.dat")), Protocols());
}

}  // namespace
}  // namespace corvane
