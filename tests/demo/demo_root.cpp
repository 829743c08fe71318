#include "demo/demo_root.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/front_end.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "platform/disk.h"
#include "platform/printable_path.h"
#include "platform/tool_error.h"
#include "support/installation.h"
#include "support/layout_records.h"
#include "support/record_bytes.h"

namespace corvane::testing {

namespace {

void WriteServers(const Installation& install) {
  install.WriteFile(
      "data/servers.dat",
      Concatenate({ServerRecord({.protocol = "TELNET", .port = 23, .ipv4 = "0.0.0.0"}),
                   ServerRecord({.protocol = "SSH", .port = 22, .ipv4 = "0.0.0.0", .ipv6 = "::"}),
                   ServerRecord({.protocol = "HTTP",
                                 .port = 80,
                                 .ipv4 = "192.168.10.5",
                                 .max_allowed = 40,
                                 .ssl_port = 443,
                                 .web_root = install.PathOf("http")}),
                   ServerRecord({.protocol = "FTP", .active = false, .port = 21}),
                   ServerRecord({.protocol = "NNTP", .active = false, .port = 119})}));
}

void WriteEvents(const Installation& install) {
  install.WriteFile("data/event.dat", Concatenate({EventRecord({.uid = 1,
                                                                .name = "Nightly maintenance",
                                                                .type = 1,
                                                                .shell = "vtool.exe pack /all"}),
                                                   EventRecord({.uid = 2,
                                                                .active = false,
                                                                .name = "Weekly mail poll",
                                                                .type = 2,
                                                                .shell = "vtool.exe poll"}),
                                                   EventRecord({.uid = 5,
                                                                .name = "Backup message bases",
                                                                .type = 1,
                                                                .shell = "backup.cmd msgs"})}));
}

void WriteArchives(const Installation& install) {
  install.WriteFile("data/archive.dat",
                    Concatenate({ArchiveRecord({.os_type = 0,
                                                .description = "ZIP (Windows)",
                                                .extension = "ZIP",
                                                .pack = "zip -9 -j -q %1 @%2",
                                                .unpack = "unzip -o -qq %1 -d %2",
                                                .view = "unzip -l %1"}),
                                 ArchiveRecord({.os_type = 1,
                                                .description = "ZIP (Linux)",
                                                .extension = "ZIP",
                                                .pack = "zip -9 -j -q %1 -@ < %2",
                                                .unpack = "unzip -o -qq %1 -d %2",
                                                .view = "unzip -l %1"}),
                                 ArchiveRecord({.os_type = 3,
                                                .description = "7-Zip",
                                                .extension = "7Z",
                                                .pack = "7z a -bd %1 @%2",
                                                .unpack = "7z x -bd -y -o%2 %1",
                                                .view = "7z l %1"}),
                                 ArchiveRecord({.os_type = 0,
                                                .active = false,
                                                .description = "RAR",
                                                .extension = "RAR",
                                                .unpack = "unrar x -y %1 %2"})}));
}

void WriteProtocols(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/protocol.dat", BuildRecords(type, {{{"OSType", "3"},
                                                              {"Active", "true"},
                                                              {"Batch", "true"},
                                                              {"Key", "Z"},
                                                              {"Description", "Zmodem"},
                                                              {"SendCmd", "sz -b -e %f"},
                                                              {"RecvCmd", "rz -b -e -p %p"}},
                                                             {{"OSType", "3"},
                                                              {"Active", "true"},
                                                              {"Batch", "true"},
                                                              {"Key", "Y"},
                                                              {"Description", "Ymodem batch"},
                                                              {"SendCmd", "sb %f"},
                                                              {"RecvCmd", "rb %p"}},
                                                             {{"OSType", "3"},
                                                              {"Active", "true"},
                                                              {"Key", "X"},
                                                              {"Description", "Xmodem-1K"},
                                                              {"SendCmd", "sx -k %f"},
                                                              {"RecvCmd", "rx %f"}},
                                                             {{"OSType", "1"},
                                                              {"Active", "false"},
                                                              {"Key", "K"},
                                                              {"Description", "Kermit (Linux)"},
                                                              {"SendCmd", "kermit -i -s %f"},
                                                              {"RecvCmd", "kermit -i -r"}}}));
}

// Record n is security level n.
void WriteSecurityLevels(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/security.dat",
                    BuildRecords(type, {{{"Description", "Locked out"}, {"Time", "0"}},
                                        {{"Description", "New user"},
                                         {"Time", "30"},
                                         {"MaxCalls", "3"},
                                         {"MaxDLs", "5"},
                                         {"MaxDLKB", "2048"},
                                         {"DLRatio", "5"},
                                         {"StartMenu", "newuser"},
                                         {"Expiry", "30"},
                                         {"ExpiresTo", "0"}},
                                        {{"Description", "Member"},
                                         {"Time", "90"},
                                         {"MaxCalls", "10"},
                                         {"MaxDLs", "50"},
                                         {"MaxDLKB", "$10000"},
                                         {"MaxTimeBank", "60"},
                                         {"PostsPerCall", "20"},
                                         {"AccessFlags", "1, 2, 13"},
                                         {"StartMenu", "main"},
                                         {"TimeAdjust", "15"}},
                                        {{"Description", "Co-sysop"},
                                         {"Time", "1440"},
                                         {"MaxCalls", "999"},
                                         {"MaxDLs", "999"},
                                         {"MaxDLKB", "1000000"},
                                         {"HardRatio", "false"},
                                         {"AccessFlags", "1,2,3,4,5,13,19,26"},
                                         {"GroupFlags", "1,2"},
                                         {"StartMenu", "main"},
                                         {"Credits", "5000"}}}));
}

void WriteMessageBases(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/mbases.dat",
                    BuildRecords(type, {{{"Index", "0"},
                                         {"Name", "Private email"},
                                         {"QwkName", "Email"},
                                         {"FileName", "email"},
                                         {"Path", install.PathOf("msgs")},
                                         {"ReadAccess", "s10"},
                                         {"PostAccess", "s10"},
                                         {"SysopAccess", "s255"},
                                         {"DefNewScan", "2"},
                                         {"MaxMsgs", "500"},
                                         {"MaxAge", "365"}},
                                        {{"Index", "1"},
                                         {"Name", "Harbour chatter"},
                                         {"QwkName", "Chatter"},
                                         {"FileName", "chatter"},
                                         {"Path", install.PathOf("msgs")},
                                         {"ListAccess", "s10"},
                                         {"ReadAccess", "s10"},
                                         {"PostAccess", "s20"},
                                         {"SysopAccess", "s255"},
                                         {"Sponsor", "Mara Quill"},
                                         {"DefNewScan", "1"},
                                         {"MaxMsgs", "2000"},
                                         {"MaxAge", "180"}},
                                        {{"Index", "4"},
                                         {"Name", "Boating and sailing"},
                                         {"QwkName", "Sailing"},
                                         {"EchoTag", "SAILING"},
                                         {"FileName", "sailing"},
                                         {"Path", install.PathOf("msgs")},
                                         {"NetType", "1"},
                                         {"ReadAccess", "s20"},
                                         {"PostAccess", "s20"},
                                         {"SysopAccess", "s255"},
                                         {"NetAddr", "1"},
                                         {"Origin", "Harbour Light BBS - Portsmouth"},
                                         {"MaxMsgs", "1000"},
                                         {"MaxAge", "90"},
                                         {"EchoGroup", "A"}}}));
}

void WriteMessageGroups(const Installation& install, const TRecordType& type) {
  install.WriteFile(
      "data/groups_g.dat",
      BuildRecords(
          type,
          {{{"Name", "Local areas"}, {"Levels", "1,2,3"}},
           {{"Name", "Echomail"}, {"Access", "s20"}, {"Levels", "2,3"}},
           {{"Name", "Sysop only"}, {"Access", "s255"}, {"Hidden", "true"}, {"Levels", "3"}}}));
}

// Requests the demo can hand to set-record.
void WriteRequests(const Installation& install) {
  install.WriteFile("requests/enable-kermit.ini",
                    BytesOf("; Turn the Kermit protocol on for every system\r\n"
                            "[Match]\r\nKey=K\r\n"
                            "[Fields]\r\nActive=true\r\nOSType=3\r\n"
                            "Description=Kermit\r\n"));
  install.WriteFile("requests/new-message-base.ini",
                    BytesOf("; A new local message base, numbered by corvane\r\n"
                            "[Match]\r\nName=Trading post\r\n"
                            "[Fields]\r\nQwkName=Trading\r\nFileName=trading\r\n"
                            "ReadAccess=s10\r\nPostAccess=s20\r\nMaxMsgs=300\r\n"
                            "[Options]\r\nCreate=true\r\nUniqueField=Index\r\n"));
}

// The generic record files, written through the layout engine.
void WriteCatalogedFiles(Installation& install) {
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(install.Root());
  const auto type = [&](const char* name) -> const TRecordType& {
    const TRecordType* found = catalog->FindType(name);
    if (found == nullptr) throw ToolError(std::string("records.112 lacks ") + name + ".");
    return *found;
  };
  // A local sysop password, which no listing ever shows.
  ParseLeafValue(install.Config(), 0, RequireLeaf(type("RecConfig"), "SysPass"), "lantern-42");
  WriteProtocols(install, type("RecProtocol"));
  WriteSecurityLevels(install, type("RecSecurity"));
  WriteMessageBases(install, type("RecMessageBase"));
  WriteMessageGroups(install, type("RecGroup"));
  WriteRequests(install);
}

// The demo is built into a new directory or an empty one; anything else at
// DIR is the user's and stays as it is.
void RequireNewOrEmptyDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string advice = "; the demo needs a new or empty directory.";
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) throw ToolError(path + " is a link" + advice);
  if (!fs::exists(status)) return;
  // A junction is no symbolic link to the standard library.
  if (platform::SystemDisk().HasReparseAttribute(path)) {
    throw ToolError(path + " is a link" + advice);
  }
  if (!fs::is_directory(status)) throw ToolError(path + " is not a directory" + advice);
  if (!fs::is_empty(path)) throw ToolError(path + " is not empty" + advice);
}

std::string BuildDemoRoot(const std::string& directory) {
  RequireNewOrEmptyDirectory(directory);
  InstallationOptions options;
  options.root = std::filesystem::absolute(directory).string();
  Installation install(options);
  install.SetConfigField("BBSName", "Harbour Light BBS");
  install.SetConfigField("BBSLocation", "Portsmouth, England");
  install.SetConfigField("SysopName", "Mara Quill");
  install.SetConfigField("ThemePath", install.PathOf("themes/default"));
  install.SetConfigField("SemaPath", install.PathOf("sema"));
  install.SetConfigField("InboundPath", install.PathOf("mail/in"));
  install.SetConfigField("OutboundPath", install.PathOf("mail/out"));
  install.SetConfigField("AttachPath", install.PathOf("attach"));
  install.Config()[1247] = 1;  // LocalCodePage UTF8
  install.Config()[2007] = 0;  // AskCodePage Detect
  install.Config()[4573] = 2;  // VIS log level
  PutUnsigned(install.Config(), 4573 + 2, 2, 14);
  PutString(install.Config(), 4573 + 9, 25, "yyyy-mm-dd");
  WriteCatalogedFiles(install);
  install.SaveConfig();
  WriteServers(install);
  WriteEvents(install);
  WriteArchives(install);
  return install.Root();
}

}  // namespace

ProgramFrontEnd MakeDemoFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-make-demo";
  program.summary = "builds the A49 demo installation of the examples";
  program.forms = {"DIR"};
  program.notes = {"DIR is made, or must be an empty directory; anything else there is refused.",
                   "Prints the installation's root."};
  program.manual = "corvane";
  program.no_arguments_status = 2;
  return program;
}

int RunMakeDemo(const Arguments& args, Output& out, Output& err) {
  return RunFrontEnd(MakeDemoFrontEnd(), args, out, err, [&] {
    if (args.size() != 1) throw ToolError("Use corvane-make-demo DIR.");
    // The directory is printed on a line of its own, as every program's
    // paths are: a control character in it is refused first.
    platform::RequirePrintablePath(args[0]);
    out.Line(BuildDemoRoot(args[0]));
    return 0;
  });
}

}  // namespace corvane::testing
