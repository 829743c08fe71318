/*
 * Builds a complete demo installation in a directory the user names and prints its root.
 * RunMakeDemo reads the arguments and hands a release and a directory to BuildDemoRoot, which
 * checks the directory, creates the Installation and fills it. Data files are written as they are
 * built, while changes to the configuration gather in memory until the one SaveConfig at the end.
 * The writers list records as pairs of field name and text, and the catalog of the chosen release
 * decides which of those fields and files exist. A bad argument or an unsuitable directory throws
 * ToolError before the Installation is created.
 */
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
#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/printable_path.h"
#include "platform/tool_error.h"
#include "support/installation.h"
#include "support/layout_records.h"
#include "support/record_bytes.h"

namespace corvane::testing {

namespace {

// The records of a file of the release's layout: a field the release does
// not declare is left out, as that release's own installation lacks it.
Bytes BuildDeclaredRecords(const TRecordType& type, const std::vector<FieldValues>& records) {
  // Fields are filtered on a copy, record by record, in their given order. With a type that lacks
  // IPv6Adapter, the SSH record of WriteServers keeps 6 of its 7 fields. The drop is silent, so a
  // field name that matches no leaf disappears from the file without an error.
  std::vector<FieldValues> declared;
  for (const FieldValues& record : records) {
    FieldValues kept;
    for (const auto& field : record) {
      if (FindLeaf(type, field.first)) kept.push_back(field);
    }
    // A record that lost fields, even all of them, is still added, so the number of records and
    // their positions are the same for every release. WriteSecurityLevels depends on this, as a
    // level is known by its position alone.
    declared.push_back(std::move(kept));
  }
  return BuildRecords(type, declared);
}

// Three servers are marked active; the FTP and NNTP records leave Active out. WebRoot is taken
// from the installation being built, so the record holds a path that belongs to this DIR and would
// go stale if the directory were moved.
void WriteServers(const Installation& install, const TRecordType& type) {
  install.WriteFile(
      "data/servers.dat",
      BuildDeclaredRecords(
          type, {{{"Active", "true"},
                  {"IPv4Adapter", "0.0.0.0"},
                  {"Protocol", "TELNET"},
                  {"Port", "23"},
                  {"MaxAllowed", "10"},
                  {"MaxIPs", "2"}},
                 {{"Active", "true"},
                  {"IPv4Adapter", "0.0.0.0"},
                  {"IPv6Adapter", "::"},
                  {"Protocol", "SSH"},
                  {"Port", "22"},
                  {"MaxAllowed", "10"},
                  {"MaxIPs", "2"}},
                 {{"Active", "true"},
                  {"IPv4Adapter", "192.168.10.5"},
                  {"Protocol", "HTTP"},
                  {"Port", "80"},
                  {"MaxAllowed", "40"},
                  {"MaxIPs", "2"},
                  {"WebRoot", install.PathOf("http")},
                  {"SSLPort", "443"}},
                 {{"Protocol", "FTP"}, {"Port", "21"}, {"MaxAllowed", "10"}, {"MaxIPs", "2"}},
                 {{"Protocol", "NNTP"}, {"Port", "119"}, {"MaxAllowed", "10"}, {"MaxIPs", "2"}}}));
}

// The UIDs run 1, 2, 5: the gap keeps a UID distinct from a record's position, so anything that
// confuses the two shows up on the third event. The second event sets no Active.
void WriteEvents(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/event.dat",
                    BuildDeclaredRecords(type, {{{"UID", "1"},
                                                 {"Active", "true"},
                                                 {"Name", "Nightly maintenance"},
                                                 {"EventType", "1"},
                                                 {"Shell", "vtool.exe pack /all"}},
                                                {{"UID", "2"},
                                                 {"Name", "Weekly mail poll"},
                                                 {"EventType", "2"},
                                                 {"Shell", "vtool.exe poll"}},
                                                {{"UID", "5"},
                                                 {"Active", "true"},
                                                 {"Name", "Backup message bases"},
                                                 {"EventType", "1"},
                                                 {"Shell", "backup.cmd msgs"}}}));
}

// ZIP stands here twice, with OSType 0 and 1 and different Pack commands, so Extension alone does
// not pick out one record; a lookup needs OSType as well. The RAR record has only an Unpack
// command and sets no Active, Pack or View.
void WriteArchives(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/archive.dat",
                    BuildDeclaredRecords(type, {{{"OSType", "0"},
                                                 {"Active", "true"},
                                                 {"Description", "ZIP (Windows)"},
                                                 {"Extension", "ZIP"},
                                                 {"Pack", "zip -9 -j -q %1 @%2"},
                                                 {"Unpack", "unzip -o -qq %1 -d %2"},
                                                 {"View", "unzip -l %1"}},
                                                {{"OSType", "1"},
                                                 {"Active", "true"},
                                                 {"Description", "ZIP (Linux)"},
                                                 {"Extension", "ZIP"},
                                                 {"Pack", "zip -9 -j -q %1 -@ < %2"},
                                                 {"Unpack", "unzip -o -qq %1 -d %2"},
                                                 {"View", "unzip -l %1"}},
                                                {{"OSType", "3"},
                                                 {"Active", "true"},
                                                 {"Description", "7-Zip"},
                                                 {"Extension", "7Z"},
                                                 {"Pack", "7z a -bd %1 @%2"},
                                                 {"Unpack", "7z x -bd -y -o%2 %1"},
                                                 {"View", "7z l %1"}},
                                                {{"OSType", "0"},
                                                 {"Description", "RAR"},
                                                 {"Extension", "RAR"},
                                                 {"Unpack", "unrar x -y %1 %2"}}}));
}

// The Kermit record is the one that requests/enable-kermit.ini changes: it must stay the only
// record with Key K, and its Active, OSType and Description must differ from the request's values,
// or applying the request would show less of a change.
void WriteProtocols(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/protocol.dat",
                    BuildDeclaredRecords(type, {{{"OSType", "3"},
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
  // The order of the records carries meaning, so a new level goes at the end; one put in between
  // would renumber those after it. The values show several spellings on purpose of coverage:
  // AccessFlags with and without spaces after the commas, and MaxDLKB as $10000, which in Pascal
  // notation is hexadecimal for 65536.
  install.WriteFile("data/security.dat",
                    BuildDeclaredRecords(type, {{{"Description", "Locked out"}, {"Time", "0"}},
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

// Index runs 0, 1, 4, so it is not the record's position, and a new base needs a number that none
// of the three has. The bases share one Path and are told apart there by FileName, which therefore
// has to be unique. No base is named "Trading post", the name requests/new-message-base.ini looks
// for.
void WriteMessageBases(const Installation& install, const TRecordType& type) {
  install.WriteFile("data/mbases.dat",
                    BuildDeclaredRecords(type, {{{"Index", "0"},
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

// The Levels lists overlap: 3 is in all three groups, 2 in the first two and 1 in the first alone.
void WriteMessageGroups(const Installation& install, const TRecordType& type) {
  install.WriteFile(
      "data/groups_g.dat",
      BuildDeclaredRecords(
          type,
          {{{"Name", "Local areas"}, {"Levels", "1,2,3"}},
           {{"Name", "Echomail"}, {"Access", "s20"}, {"Levels", "2,3"}},
           {{"Name", "Sysop only"}, {"Access", "s255"}, {"Hidden", "true"}, {"Levels", "3"}}}));
}

// Requests the demo can hand to set-record.
void WriteRequests(const Installation& install) {
  // [Match] selects the record and [Fields] holds its new values. Key=K meets the Kermit record of
  // WriteProtocols, which goes from Active false and OSType 1 to true and 3. The file is only
  // placed here; nothing in the demo build applies it.
  install.WriteFile("requests/enable-kermit.ini",
                    BytesOf("; Turn the Kermit protocol on for every system\r\n"
                            "[Match]\r\nKey=K\r\n"
                            "[Fields]\r\nActive=true\r\nOSType=3\r\n"
                            "Description=Kermit\r\n"));
  // The name matches none of the bases WriteMessageBases writes, so Create=true is what lets the
  // request add a record. It gives no Index of its own, because UniqueField=Index leaves that
  // number to corvane.
  install.WriteFile("requests/new-message-base.ini",
                    BytesOf("; A new local message base, numbered by corvane\r\n"
                            "[Match]\r\nName=Trading post\r\n"
                            "[Fields]\r\nQwkName=Trading\r\nFileName=trading\r\n"
                            "ReadAccess=s10\r\nPostAccess=s20\r\nMaxMsgs=300\r\n"
                            "[Options]\r\nCreate=true\r\nUniqueField=Index\r\n"));
}

// Every file written through the layout the release's records.112 declares;
// a file whose record type the release lacks (servers.dat before A46,
// archive.dat before A47) is not made.
void WriteCatalogedFiles(Installation& install) {
  // The catalog is loaded from the new installation itself, so the layouts are those of the
  // release it was made of. It is held to the end of the function because the types handed to the
  // writers are looked up in it.
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(install.Root());
  // Takes the name of a record type, not of a file; the file name is inside the writer. A type the
  // catalog lacks gives a null pointer, and the writer is then not called at all. WriteRequests
  // needs no type, so it is called directly and its files are made for every release.
  const auto write = [&](const char* name, auto writer) {
    if (const TRecordType* type = catalog->FindType(name)) writer(install, *type);
  };
  // Unlike the types passed to write, RecConfig has to be declared by every release: the reference
  // is taken straight from the lookup.
  const TRecordType& config = *catalog->FindType("RecConfig");
  // A local sysop password, which no listing ever shows.
  ParseLeafValue(install.Config(), 0, RequireLeaf(config, "SysPass"), "lantern-42");
  // The code page and log settings are real fields from A49 on.
  if (FindLeaf(config, "LocalCodePage")) {
    // These are fixed byte offsets, right only for a layout that has the fields. The test for
    // LocalCodePage keeps them away from older layouts, where the same bytes do not hold these
    // settings. A release that moves the fields needs new offsets here.
    install.Config()[1247] = 1;  // LocalCodePage UTF8
    install.Config()[2007] = 0;  // AskCodePage Detect
    install.Config()[4573] = 2;  // VIS log level
    // Both offsets count from the log level byte at 4573, giving 4575 for the number and 4582 for
    // the date format.
    PutUnsigned(install.Config(), 4573 + 2, 2, 14);
    PutString(install.Config(), 4573 + 9, 25, "yyyy-mm-dd");
  }
  write("RecProtocol", WriteProtocols);
  write("RecSecurity", WriteSecurityLevels);
  write("RecMessageBase", WriteMessageBases);
  write("RecGroup", WriteMessageGroups);
  WriteRequests(install);
  write("ServerInfoRecord", WriteServers);
  write("RecEvent", WriteEvents);
  write("RecArchive", WriteArchives);
}

// The profile's path and name fields; A44 and A46 lack BBSLocation and
// AttachPath.
void SetDeclaredConfigField(Installation& install, const std::string& name,
                            const std::string& value) {
  // The profile lists the fields known for this installation's release. A name that is not among
  // them ends the loop without a match and sets nothing, so BuildDemoRoot can use one list of
  // fields for all releases: BBSLocation is simply passed over on A44. The comparison is exact,
  // including case.
  const DataProfile& profile = Profile(install.Index());
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    if (profile.Fields[i].Name == name) install.SetConfigField(name, value);
  }
}

// The demo is built into a new directory or an empty one; anything else at
// DIR is the user's and stays as it is.
void RequireNewOrEmptyDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string advice = "; the demo needs a new or empty directory.";
  // symlink_status looks at the link itself. With status, a link to an empty directory would pass
  // as that directory, and a link to nothing would pass as a new path.
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) throw ToolError(path + " is a link" + advice);
  // A missing path is fine and is not created here. The tests below need something that exists.
  if (!fs::exists(status)) return;
  // A junction is no symbolic link to the standard library.
  if (platform::SystemDisk().HasReparseAttribute(path)) {
    throw ToolError(path + " is a link" + advice);
  }
  // This has to come before is_empty, which is also true for a file of zero bytes; such a file
  // would otherwise be taken for an empty directory.
  if (!fs::is_directory(status)) throw ToolError(path + " is not a directory" + advice);
  if (!fs::is_empty(path)) throw ToolError(path + " is not empty" + advice);
}

// The reference releases a demo can be made of; only A49 has qualified
// executables, so an older demo carries a stand-in velkor.exe that no
// release qualifies: reads work, writes are refused.
constexpr const char* kDemoReleases[] = {"A44", "A46", "A47", "A48", "A49"};

// The match is exact, so "a49" is refused although the option word itself may be in any case. The
// releases are also spelled out in this message, in the form line of MakeDemoFrontEnd and in the
// usage line of RunMakeDemo; a new one must be added to all of them.
std::string RequireDemoRelease(const std::string& release) {
  for (const char* known : kDemoReleases) {
    if (release == known) return release;
  }
  throw ToolError("Unknown release " + release + "; use A44, A46, A47, A48 or A49.");
}

// The order matters: the directory is checked first, while it is still untouched, then the
// Installation is made there, then the configuration fields and the data files are filled in, and
// the configuration is saved last.
std::string BuildDemoRoot(const std::string& directory, const std::string& release) {
  RequireNewOrEmptyDirectory(directory);
  InstallationOptions options;
  options.release = release;
  options.executable = release == "A49" ? Executable::kBuild1 : Executable::kUnqualified;
  // A relative DIR is made absolute before any path is derived from it: "demo" given in /srv
  // becomes /srv/demo. The paths stored in the demo's records then do not depend on the directory
  // a later program is started from.
  options.root = std::filesystem::absolute(directory).string();
  Installation install(options);
  SetDeclaredConfigField(install, "BBSName", "Harbour Light BBS");
  SetDeclaredConfigField(install, "BBSLocation", "Portsmouth, England");
  SetDeclaredConfigField(install, "SysopName", "Mara Quill");
  SetDeclaredConfigField(install, "ThemePath", install.PathOf("themes/default"));
  SetDeclaredConfigField(install, "SemaPath", install.PathOf("sema"));
  SetDeclaredConfigField(install, "InboundPath", install.PathOf("mail/in"));
  SetDeclaredConfigField(install, "OutboundPath", install.PathOf("mail/out"));
  SetDeclaredConfigField(install, "AttachPath", install.PathOf("attach"));
  WriteCatalogedFiles(install);
  // Saving must follow WriteCatalogedFiles, which still changes the configuration bytes (the sysop
  // password, code page and log settings). Saved any earlier, those changes would be missing from
  // the file.
  install.SaveConfig();
  return install.Root();
}

}  // namespace

// Describes the program to RunFrontEnd. The form given here is text only; RunMakeDemo reads the
// arguments by itself, so a change to one has to be made in the other.
ProgramFrontEnd MakeDemoFrontEnd() {
  ProgramFrontEnd program;
  program.name = "corvane-make-demo";
  program.summary = "builds the demo installation of the examples, of any reference release";
  program.forms = {"[--release A44|A46|A47|A48|A49] DIR"};
  program.options = {"--release"};
  program.notes = {"DIR is made, or must be an empty directory; anything else there is refused.",
                   "The release is A49 unless --release names another; only A49's velkor.exe",
                   "is qualified, so corvane refuses every write on an older demo.",
                   "Prints the installation's root."};
  program.manual = "corvane";
  program.no_arguments_status = 2;
  return program;
}

int RunMakeDemo(const Arguments& args, Output& out, Output& err) {
  return RunFrontEnd(MakeDemoFrontEnd(), args, out, err, [&] {
    // The empty test guards args[0]. The option counts only as the first word, in any ASCII case.
    const bool has_release = !args.empty() && EqualsIgnoreAsciiCase(args[0], "--release");
    // The exact count settles both forms: "demo" is 1 word, "--release A47 demo" is 3. "--release"
    // alone has 1 word where 3 are needed, and "demo --release A47" has 3 where 1 is needed, so
    // both end in the usage error. Past this point args[1] exists whenever the option was given.
    if (args.size() != (has_release ? 3U : 1U)) {
      throw ToolError("Use corvane-make-demo [--release A44|A46|A47|A48|A49] DIR.");
    }
    // An unknown release is refused here, before the directory is looked at.
    const std::string release = has_release ? RequireDemoRelease(args[1]) : "A49";
    // DIR is the last word in both forms, and the count above ensures there is one.
    const std::string& directory = args.back();
    // The directory is printed on a line of its own, as every program's
    // paths are: a control character in it is refused first.
    platform::RequirePrintablePath(directory);
    // The root is printed only once the whole build has succeeded; if BuildDemoRoot throws, this
    // line writes nothing to out.
    out.Line(BuildDemoRoot(directory, release));
    return 0;
  });
}

}  // namespace corvane::testing
