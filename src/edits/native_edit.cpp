#include "edits/native_edit.h"

#include <optional>
#include <string>

#include "edits/ban_event.h"
#include "edits/config_edit.h"
#include "edits/data_directory.h"
#include "edits/server_records.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "platform/ascii.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "write/report.h"

namespace corvane {

namespace {

// What the command line of one of the four commands gives.
struct NativeEditCommand {
  std::string command;  // the lowered command word
  std::string protocol;
  std::string request;  // empty for disable-servers
  bool apply = false;
};

NativeEditCommand AcceptNativeEditArguments(const Arguments& args) {
  NativeEditCommand edit;
  edit.command = AsciiLower(args.at(0));
  if (edit.command == "set-server") {
    edit.apply = AcceptApplyArguments(args, 4, "Use set-server ROOT PROTOCOL REQUEST [--apply].");
    edit.protocol = args[2];
    edit.request = args[3];
  } else if (edit.command == "disable-servers") {
    edit.apply = AcceptApplyArguments(args, 2, "Use disable-servers ROOT [--apply].");
  } else {
    edit.apply = AcceptApplyArguments(args, 3, "Use command ROOT REQUEST [--apply].");
    edit.request = args[2];
  }
  return edit;
}

// The request of the three commands that take one; an empty file name gives
// none, which they refuse before any field is looked at.
EntryList ReadRequest(const NativeEditCommand& edit) {
  if (edit.request.empty()) throw ToolError("A request file name is required.");
  return ParseFieldsRequest(edit.request);
}

}  // namespace

void RunNativeEdit(const Arguments& args, Output& out, WritePreview* preview) {
  const NativeEditCommand edit = AcceptNativeEditArguments(args);
  const std::string root = ResolveRoot(args[1]);
  const ProfileIndex index = DetectProfile(root);
  QualifyNativeBinary(root, Profile(index).Name);
  const Bytes config = LoadConfigImage(root, index);
  std::optional<EntryList> request;
  if (edit.command != "disable-servers") request = ReadRequest(edit);

  DatWrite write;
  write.root = root;
  if (edit.command == "set-config") {
    write.target = platform::JoinPath(root, "velkor.dat");
    write.current = config;
    write.updated = EditPublicConfig(write.current, index, *request);
  } else {
    write.target = LocateDataDat(config, edit.command == "ban-event" ? "event.dat" : "servers.dat");
    write.current = ReadDatFile(write.target);
    if (edit.command == "set-server") {
      write.updated = EditServerRecord(write.current, edit.protocol, *request);
    } else if (edit.command == "disable-servers") {
      write.updated = DisableServers(write.current);
    } else {
      write.updated = EditBanEvent(write.current, *request);
    }
  }

  WriteReport report;
  report.operation = edit.command;
  ReportDatWrite(out, report, write, edit.apply, preview);
}

}  // namespace corvane
