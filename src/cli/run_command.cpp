#include "cli/run_command.h"

#include "cli/inspect_commands.h"
#include "edits/archive_command.h"
#include "edits/native_edit.h"
#include "hash/hash_commands.h"
#include "layout/record_command.h"
#include "layout/record_size.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"
#include "write/set_restore.h"

namespace corvane {

namespace {

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* candidate : words) {
    if (word == candidate) return true;
  }
  return false;
}

}  // namespace

bool IsHelpWord(const std::string& word) {
  if (word == "/?") return true;
  const std::string lowered = AsciiLower(word);
  return lowered == "--help" || lowered == "-h" || lowered == "/h";
}

void RunCommand(const Arguments& args, Output& out, WritePreview* preview) {
  // The order of these rules is part of the interface: the first that applies
  // is the only one taken.
  if (args.empty() || IsHelpWord(args[0])) {
    PrintUsage(out);
    return;
  }
  const std::string command = AsciiLower(args[0]);
  const std::size_t count = args.size();
  if (command == "--self-test" && count == 1) {
    RunSelfTest(out);
  } else if (command == "--hash" && count == 2) {
    RunHashCommand(args[1], out);
  } else if (command == "check-offline") {
    RunCheckOffline(args, out);
  } else if (command == "profile") {
    RunProfile(args, out);
  } else if (IsOneOf(command, {"set-config", "set-server", "disable-servers", "ban-event"})) {
    RunNativeEdit(args, out, preview);
  } else if (IsOneOf(command, {"schema", "list", "set-record"})) {
    RunRecordCommand(args, out, preview);
  } else if (IsOneOf(command, {"get-archive", "set-archive"})) {
    RunArchiveCommand(args, out, preview);
  } else if (IsOneOf(command, {"set", "restore"})) {
    RunSetRestore(args, out, RecordSizeOf, preview);
  } else if (command == "inspect" && count == 2) {
    RunInspect(args, out);
  } else if (command == "get" && count == 3) {
    RunGet(args, out);
  } else {
    throw ToolError("Unsupported command. Use --help.");
  }
}

}  // namespace corvane
