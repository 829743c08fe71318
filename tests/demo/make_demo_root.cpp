// Builds the demo installation that scripts/demo shows the tool on: a
// complete A49 installation with realistic values, made from the reference
// qualification files.
#include <filesystem>
#include <iostream>

#include "support/installation.h"
#include "support/record_bytes.h"

using namespace corvane::testing;

namespace {

// The records are joined in this order, which gives each its index in the file: TELNET is 0, NNTP
// is 4. Fields not named here keep the defaults of ServerRecord's options. HTTP's web root is a
// path below this installation, so the file's bytes depend on where the demo is built.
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

// The uid is stored in the record and is not its position: the third event has index 2 but uid 5.
// Code or examples that take one for the other would show it here.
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

// ZIP is there twice, with os_type 0 and 1, so the extension alone does not pick out a record. In
// the pack commands %2 is the list of files, which the Linux zip reads from standard input; in the
// unpack commands it is the directory to extract into. RAR is inactive and has no pack command.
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

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is taken, and nothing on disk is touched before this check.
  if (argc != 2) {
    std::cerr << "usage: make_demo_root DIRECTORY\n";
    return 2;
  }
  // The root goes into the stored paths below, so it is made absolute first; a relative one would
  // mean another place whenever the current directory changed.
  const std::filesystem::path root = std::filesystem::absolute(argv[1]);
  // Clears what an earlier run left, so the demo holds only what is written below. A path that
  // does not exist is no error here.
  std::filesystem::remove_all(root);
  InstallationOptions options;
  options.root = root.string();
  Installation install(options);
  install.SetConfigField("BBSName", "Harbour Light BBS");
  install.SetConfigField("BBSLocation", "Portsmouth, England");
  install.SetConfigField("SysopName", "Mara Quill");
  install.SetConfigField("ThemePath", install.PathOf("themes/default"));
  install.SetConfigField("SemaPath", install.PathOf("sema"));
  install.SetConfigField("InboundPath", install.PathOf("mail/in"));
  install.SetConfigField("OutboundPath", install.PathOf("mail/out"));
  install.SetConfigField("AttachPath", install.PathOf("attach"));
  // These settings are written by byte offset, counted from 0, and not by field name. The offsets
  // hold for the A49 record only: with another layout they would change other fields without any
  // error.
  install.Config()[1247] = 1;  // LocalCodePage UTF8
  install.Config()[2007] = 0;  // AskCodePage Detect
  install.Config()[4573] = 2;  // VIS log level
  // The log settings share the base 4573: the level is at 4573 itself, this number at 4575 and the
  // date format at 4582. A change of the base has to be made in all three lines.
  PutUnsigned(install.Config(), 4573 + 2, 2, 14);
  PutString(install.Config(), 4573 + 9, 25, "yyyy-mm-dd");
  // The bytes set through Config() must be complete before this call, which saves the
  // configuration.
  install.SaveConfig();
  // Each of the three calls writes a file of its own, so their order does not matter.
  WriteServers(install);
  WriteEvents(install);
  WriteArchives(install);
  // Printed last, so a caller that reads the root gets it after the files have been written.
  std::cout << install.Root() << "\n";
  return 0;
}
