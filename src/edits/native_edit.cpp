/*
 * Runs four commands that change an installation's data files. Each handler checks its argument
 * list, opens the installation, reads the request if it takes one, and then fills a DatWrite with
 * the bytes as they are and as they should become. The edit functions work on bytes in memory, and
 * Report hands the pair to ReportDatWrite together with the apply flag and the preview. An
 * exception at any step ends the command before that hand-over.
 */
#include "edits/native_edit.h"

#include <string>

#include "edits/ban_event.h"
#include "edits/config_edit.h"
#include "edits/data_directory.h"
#include "edits/server_records.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/load_catalog.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "write/report.h"

namespace corvane {

namespace {

// The installation every one of the four commands edits: the root, proven
// and qualified, and its configuration image.
struct NativeInstallation {
  std::string root;
  ProfileIndex index;
  Bytes config;
};

// The steps depend on each other: the profile is detected in the resolved root, the binary is
// qualified under that profile's name, and the configuration is loaded for that index.
// QualifyNativeBinary's result is not looked at here, so a refusal can stop the command only as an
// exception.
NativeInstallation OpenNativeInstallation(const std::string& root_argument) {
  NativeInstallation installation;
  installation.root = ResolveRoot(root_argument);
  installation.index = DetectProfile(installation.root);
  QualifyNativeBinary(installation.root, Profile(installation.index).Name);
  installation.config = LoadCatalogConfig(installation.root, installation.index);
  return installation;
}

// The request of the three commands that take one; an empty file name gives
// none, which they refuse before any field is looked at.
EntryList ReadRequest(const std::string& request) {
  if (request.empty()) throw ToolError("A request file name is required.");
  return ParseFieldsRequest(request);
}

// The data directory's file `name` as the command inspects it.
DatWrite ReadDataFile(const NativeInstallation& installation, const char* name) {
  // `updated` is left for the caller to fill from `current`. Both the target path and the
  // directory given to the read come from the same configuration image.
  DatWrite write;
  write.root = installation.root;
  write.target = LocateDataDat(installation.config, name);
  write.current = ReadCatalogDat(write.target, ResolveDataDirectory(installation.config));
  return write;
}

void Report(Output& out, const char* operation, const DatWrite& write, bool apply,
            WritePreview* preview) {
  WriteReport report;
  report.operation = operation;
  ReportDatWrite(out, report, write, apply, preview);
}

}  // namespace

// The count of 3 includes the command word, so args[1] is the root and args[2] the request. The
// arguments must be accepted before either is indexed.
void RunSetConfig(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 3, "Use command ROOT REQUEST [--apply].");
  const NativeInstallation installation = OpenNativeInstallation(args[1]);
  const EntryList request = ReadRequest(args[2]);
  DatWrite write;
  write.root = installation.root;
  write.target = platform::JoinPath(installation.root, "velkor.dat");
  // The configuration image already loaded serves as the old content, so the edit starts from the
  // same bytes the installation was opened with.
  write.current = installation.config;
  write.updated = EditPublicConfig(write.current, installation.index, request);
  Report(out, "set-config", write, apply, preview);
}

// The protocol comes before the request here, so the request is args[3] and not args[2] as in the
// other commands.
void RunSetServer(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply =
      AcceptApplyArguments(args, 4, "Use set-server ROOT PROTOCOL REQUEST [--apply].");
  const NativeInstallation installation = OpenNativeInstallation(args[1]);
  const EntryList request = ReadRequest(args[3]);
  DatWrite write = ReadDataFile(installation, "servers.dat");
  write.updated = EditServerRecord(write.current, args[2], request);
  Report(out, "set-server", write, apply, preview);
}

void RunDisableServers(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 2, "Use disable-servers ROOT [--apply].");
  const NativeInstallation installation = OpenNativeInstallation(args[1]);
  DatWrite write = ReadDataFile(installation, "servers.dat");
  // With no records in the file the result equals the old bytes.
  write.updated = DisableServers(write.current);
  Report(out, "disable-servers", write, apply, preview);
}

void RunBanEvent(const Arguments& args, Output& out, WritePreview* preview) {
  const bool apply = AcceptApplyArguments(args, 3, "Use command ROOT REQUEST [--apply].");
  const NativeInstallation installation = OpenNativeInstallation(args[1]);
  const EntryList request = ReadRequest(args[2]);
  DatWrite write = ReadDataFile(installation, "event.dat");
  write.updated = EditBanEvent(write.current, request);
  Report(out, "ban-event", write, apply, preview);
}

}  // namespace corvane
