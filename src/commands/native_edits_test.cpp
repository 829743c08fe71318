#include <gtest/gtest.h>

#include "support/edit_request.h"
#include "support/platform_facts.h"
#include "support/record_bytes.h"

namespace corvane {
namespace {

using testing::AppliedWrite;
using testing::ExpectApplied;
using testing::ExpectOutputAndUntouched;
using testing::ExpectRefusedAndUntouched;
using testing::Installation;
using testing::InstallationOptions;
using testing::Lines;
using testing::WriteRequest;

std::string Plan(const std::string& operation) {
  return Lines({"Action=Plan", "Operation=" + operation, "RequiresStopped=true"});
}

const std::string kUnchanged = Lines({"Action=Unchanged"});

Bytes Servers() {
  return testing::Concatenate({testing::ServerRecord({.protocol = "telnet", .port = 23}),
                               testing::ServerRecord({.protocol = "SSH", .port = 22}),
                               testing::ServerRecord({.protocol = "HTTP", .active = false})});
}

// An A49 installation whose data directory holds servers.dat and event.dat.
class NativeEdit : public ::testing::Test {
 protected:
  explicit NativeEdit(InstallationOptions options = {}) : install_(options) {
    install_.WriteFile("data/servers.dat", Servers());
    install_.WriteFile("data/event.dat",
                       testing::EventRecord({.uid = 41, .name = "Nightly maintenance"}));
  }

  std::string Root() const { return install_.Root(); }
  std::string Request(const std::string& entries) {
    return WriteRequest(install_, "request.ini", entries);
  }

  Installation install_;
};

TEST(NativeEditArguments, WrongShapesAreRefusedBeforeRootIsTouched) {
  const char* const common = "Use command ROOT REQUEST [--apply].";
  const char* const server = "Use set-server ROOT PROTOCOL REQUEST [--apply].";
  const char* const disable = "Use disable-servers ROOT [--apply].";
  const struct {
    Arguments args;
    const char* message;
  } cases[] = {
      {{"set-config", "nowhere"}, common},
      {{"set-config", "nowhere", "r.ini", "--APPLY"}, common},
      {{"set-config", "nowhere", "r.ini", "--apply", "x"}, common},
      {{"ban-event"}, common},
      {{"BAN-EVENT", "nowhere", "r.ini", "apply"}, common},
      {{"set-server", "nowhere", "SSH"}, server},
      {{"set-server", "nowhere", "SSH", "r.ini", "-apply"}, server},
      {{"Set-Server", "nowhere", "SSH", "r.ini", "--apply", "--apply"}, server},
      {{"disable-servers"}, disable},
      {{"disable-servers", "nowhere", "--Apply"}, disable},
      {{"disable-servers", "nowhere", "--apply", "x"}, disable},
  };
  for (const auto& c : cases) {
    const testing::CommandResult result = testing::RunInProcess(c.args);
    EXPECT_EQ(result.status, 2) << c.args[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testing::ErrorLine(c.message)) << c.args.size();
  }
}

using SetConfig = NativeEdit;

TEST_F(SetConfig, PlansThreeLinesAndWritesNothing) {
  const std::string request = Request("BBSName=Lantern Hill\r\nVISLogLevel=2\r\n");
  ExpectOutputAndUntouched(install_, {"set-config", Root(), request}, Plan("set-config"));
  ExpectOutputAndUntouched(install_, {"SET-CONFIG", Root(), request}, Plan("set-config"));
}

TEST_F(SetConfig, AppliesOnlyTheNamedBytes) {
  const std::string request =
      Request("bbsname = Lantern Hill\r\nAskCodePage=utf8\r\nVISLogFiles=$0A\r\n");
  Bytes expected = install_.Config();
  testing::PutString(expected, 989, 30, "Lantern Hill");
  expected[2007] = 3;
  testing::PutUnsigned(expected, 4575, 2, 10);
  ExpectApplied(install_, {"set-config", Root(), request, "--apply"},
                {.operation = "set-config",
                 .target = "velkor.dat",
                 .inspected = install_.Config(),
                 .written = expected});
  // The same request again finds nothing to do.
  ExpectOutputAndUntouched(install_, {"set-config", Root(), request, "--apply"}, kUnchanged);
}

TEST_F(SetConfig, StoredValuesGiveUnchangedWithOrWithoutApply) {
  const std::string request =
      Request("BBSName=Harbour Light BBS\r\nSysopName=Mara Quill\r\nLocalCodePage=CP437\r\n");
  ExpectOutputAndUntouched(install_, {"set-config", Root(), request}, kUnchanged);
  ExpectOutputAndUntouched(install_, {"set-config", Root(), request, "--apply"}, kUnchanged);
}

TEST_F(SetConfig, StaleBytesAfterTheTextAreARealChange) {
  install_.Config()[989 + 1 + 17] = 'X';  // after "Harbour Light BBS"
  install_.SaveConfig();
  const std::string request = Request("BBSName=Harbour Light BBS\r\n");
  ExpectOutputAndUntouched(install_, {"set-config", Root(), request}, Plan("set-config"));
}

TEST_F(SetConfig, Refusals) {
  const struct {
    const char* entries;
    const char* message;
  } cases[] = {
      {"NodeLogLevel=2\r\n", "Unqualified public configuration field."},
      {"BBSName=ok\r\nDataVersion=1.12 A50\r\n", "Unqualified public configuration field."},
      {"VISLogLevel=0\r\n", "Log level cannot be zero."},
      {"VISLogLevel=4\r\n", "Numeric field is outside its native storage range."},
      {"VISLogCached=1\r\n", "Boolean fields require true or false."},
      {"LocalCodePage=Detect\r\n",
       "Use a symbolic codepage name, not an unqualified numeric enum."},
      {"BBSName=Lantern Hill Bulletin Board Sys\r\n",
       "Value exceeds the native Pascal string capacity."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string request = Request(c.entries);
    ExpectRefusedAndUntouched(install_, {"set-config", Root(), request}, c.message);
    ExpectRefusedAndUntouched(install_, {"set-config", Root(), request, "--apply"}, c.message);
  }
}

TEST_F(SetConfig, RefusesMalformedAndMissingRequests) {
  ExpectRefusedAndUntouched(install_, {"set-config", Root(), ""},
                            "A request file name is required.");
  ExpectRefusedAndUntouched(install_, {"set-config", Root(), Request("")},
                            "Request has no fields.");
  const std::string missing = install_.PathOf("absent.ini");
  ExpectRefusedAndUntouched(
      install_, {"set-config", Root(), missing},
      "Unable to open file \"" + missing + "\": " + testing::MissingFileText());
}

TEST_F(SetConfig, DoesNotReadTheDataDirectory) {
  install_.SetConfigField("DataPath", "data");
  install_.SaveConfig();
  ExpectOutputAndUntouched(install_, {"set-config", Root(), Request("BBSName=Lantern\r\n")},
                           Plan("set-config"));
}

TEST_F(NativeEdit, RelativeDataPathIsRefusedForTheDataFiles) {
  // An empty text must not stand for the current directory either.
  for (const char* data_path : {"data", "", "d"}) {
    SCOPED_TRACE(data_path);
    install_.SetConfigField("DataPath", data_path);
    install_.SaveConfig();
    const char* const message = "Native data directory must be absolute.";
    ExpectRefusedAndUntouched(install_, {"set-server", Root(), "SSH", Request("Port=2222\r\n")},
                              message);
    ExpectRefusedAndUntouched(install_, {"disable-servers", Root(), "--apply"}, message);
    ExpectRefusedAndUntouched(
        install_, {"ban-event", Root(), Request("Active=true\r\nShell=ban.cmd\r\n")}, message);
  }
}

TEST_F(NativeEdit, EmptyRequestArgumentIsRefused) {
  const char* const message = "A request file name is required.";
  ExpectRefusedAndUntouched(install_, {"set-server", Root(), "SSH", ""}, message);
  ExpectRefusedAndUntouched(install_, {"ban-event", Root(), "", "--apply"}, message);
}

TEST_F(NativeEdit, DataDirectoryOutsideRootCanBePlannedButNotApplied) {
  testing::TempDir elsewhere;
  testing::WriteFileBytes(elsewhere.File("servers.dat"), Servers());
  install_.SetConfigField("DataPath", elsewhere.File(""));
  install_.SaveConfig();
  const std::string request = Request("Port=2222\r\n");
  ExpectOutputAndUntouched(install_, {"set-server", Root(), "ssh", request}, Plan("set-server"));
  ExpectRefusedAndUntouched(install_, {"set-server", Root(), "ssh", request, "--apply"},
                            "DAT target must remain inside the root.");
  EXPECT_EQ(testing::ReadFileBytesForTest(elsewhere.File("servers.dat")), Servers());
}

TEST(NativeEditQualification, EveryCommandNeedsAQualifiedA49EvenToPlan) {
  const char* const message = "Native binary is not qualified for writing this record profile.";
  for (const auto& [release, executable] : {std::pair{"A48", testing::Executable::kBuild1},
                                            {"A44", testing::Executable::kBuild2},
                                            {"A49", testing::Executable::kUnqualified}}) {
    SCOPED_TRACE(release);
    InstallationOptions options;
    options.release = release;
    options.executable = executable;
    Installation install(options);
    install.WriteFile("data/servers.dat", Servers());
    const std::string request = WriteRequest(install, "r.ini", "Active=true\r\nShell=x\r\n");
    ExpectRefusedAndUntouched(install, {"set-config", install.Root(), request}, message);
    ExpectRefusedAndUntouched(install, {"set-server", install.Root(), "SSH", request}, message);
    ExpectRefusedAndUntouched(install, {"disable-servers", install.Root()}, message);
    ExpectRefusedAndUntouched(install, {"ban-event", install.Root(), request, "--apply"}, message);
  }
}

TEST_F(NativeEdit, SetServerPlansAndApplies) {
  const std::string request = Request("Port=2222\r\nIPv6Adapter=fe80::1\r\nCountryBlock=true\r\n");
  ExpectOutputAndUntouched(install_, {"set-server", Root(), "ssh", request}, Plan("set-server"));
  Bytes expected = Servers();
  testing::PutUnsigned(expected, 384 + 75, 2, 2222);
  testing::PutString(expected, 384 + 21, 39, "fe80::1");
  expected[384 + 85] = 1;
  ExpectApplied(install_, {"set-server", Root(), "ssh", request, "--apply"},
                {.operation = "set-server",
                 .target = "data/servers.dat",
                 .inspected = Servers(),
                 .written = expected});
  ExpectOutputAndUntouched(install_, {"set-server", Root(), "SSH", request, "--apply"}, kUnchanged);
}

TEST_F(NativeEdit, SetServerRefusals) {
  const struct {
    const char* protocol;
    const char* entries;
    const char* message;
  } cases[] = {
      {"FTP", "Port=21\r\n", "Native server protocol not found."},
      {"SSH", "Port=0\r\n", "Port cannot be zero."},
      {"SSH", "IPv4Adapter=256.1.1.1\r\n", "Invalid IPv4 adapter."},
      {"SSH", "IPv6Adapter=1::2::3\r\n", "Invalid IPv6 adapter."},
      {"SSH", "Port=2222\r\nProtocol=FTP\r\n", "Unqualified native server field."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    ExpectRefusedAndUntouched(
        install_, {"set-server", Root(), c.protocol, Request(c.entries), "--apply"}, c.message);
  }
}

TEST_F(NativeEdit, ServerFilesOfPartialRecordsAreRefused) {
  Bytes odd = Servers();
  odd.resize(385);
  install_.WriteFile("data/servers.dat", odd);
  const char* const message = "Unknown server record size.";
  ExpectRefusedAndUntouched(install_, {"set-server", Root(), "SSH", Request("Port=22\r\n")},
                            message);
  ExpectRefusedAndUntouched(install_, {"disable-servers", Root(), "--apply"}, message);
}

TEST_F(NativeEdit, MissingServersFileIsAnOpenFailure) {
  std::filesystem::remove(install_.PathOf("data/servers.dat"));
  const std::string path = platform::JoinPath(ResolveRoot(install_.DataDir()), "servers.dat");
  ExpectRefusedAndUntouched(install_, {"disable-servers", Root()},
                            "Unable to open file \"" + path + "\": " + testing::MissingFileText());
}

TEST_F(NativeEdit, DisableServersClearsEveryActiveByte) {
  ExpectOutputAndUntouched(install_, {"disable-servers", Root()}, Plan("disable-servers"));
  Bytes expected = Servers();
  expected[0] = 0;
  expected[384] = 0;
  ExpectApplied(install_, {"Disable-Servers", Root(), "--apply"},
                {.operation = "disable-servers",
                 .target = "data/servers.dat",
                 .inspected = Servers(),
                 .written = expected});
  ExpectOutputAndUntouched(install_, {"disable-servers", Root(), "--apply"}, kUnchanged);
}

TEST_F(NativeEdit, DisableServersOnAnEmptyFileIsUnchanged) {
  install_.WriteFile("data/servers.dat", {});
  ExpectOutputAndUntouched(install_, {"disable-servers", Root(), "--apply"}, kUnchanged);
}

TEST_F(NativeEdit, BanEventAppendsTheManagedEventThenFindsItUnchanged) {
  const Bytes old = install_.ReadFile("data/event.dat");
  const std::string request = Request("Shell=powershell -File ban.ps1\r\nActive=true\r\n");
  ExpectOutputAndUntouched(install_, {"ban-event", Root(), request}, Plan("ban-event"));
  Bytes expected = old;
  expected.resize(2 * 640, 0);
  testing::PutUnsigned(expected, 640, 4, 42);
  expected[640 + 4] = 1;
  testing::PutString(expected, 640 + 6, 40, "Firewall Ban PowerShell");
  expected[640 + 47] = 5;
  testing::PutString(expected, 640 + 57, 160, "powershell -File ban.ps1");
  ExpectApplied(install_, {"ban-event", Root(), request, "--apply"},
                {.operation = "ban-event",
                 .target = "data/event.dat",
                 .inspected = old,
                 .written = expected});
  ExpectOutputAndUntouched(install_, {"ban-event", Root(), request, "--apply"}, kUnchanged);
}

TEST_F(NativeEdit, BanEventRefusals) {
  ExpectRefusedAndUntouched(
      install_, {"ban-event", Root(), Request("Active=true\r\nShell=x\r\nName=y\r\n"), "--apply"},
      "Firewall event request needs exactly Active and Shell.");
  install_.WriteFile(
      "data/event.dat",
      testing::Concatenate({testing::EventRecord({.name = "Nightly"}),
                            testing::EventRecord({.uid = 2, .name = "Ban hook", .type = 5})}));
  ExpectRefusedAndUntouched(install_,
                            {"ban-event", Root(), Request("Active=true\r\nShell=x\r\n"), "--apply"},
                            "Another active IP Blocked event requires explicit migration.");
  install_.WriteFile("data/event.dat", Bytes(700, 0));
  ExpectRefusedAndUntouched(install_, {"ban-event", Root(), Request("Active=true\r\nShell=x\r\n")},
                            "Unknown event record size.");
}

}  // namespace
}  // namespace corvane
