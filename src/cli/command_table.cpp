/*
 * Ties each command word to the function that runs it, in one constant table that is handed out
 * whole or searched by word. The adapters above the table give handlers of different shapes the
 * one signature that a row stores. Rows live as long as the program, so a returned pointer or span
 * stays valid and two lookups of one word give the same address.
 */
#include "cli/command_table.h"

#include "cli/inspect_commands.h"
#include "edits/archive_command.h"
#include "edits/native_edit.h"
#include "hash/hash_commands.h"
#include "layout/record_command.h"
#include "layout/record_size.h"
#include "platform/ascii.h"
#include "write/set_restore.h"

namespace corvane {

namespace {

// Handlers of commands that write nothing take no preview.
template <void (*Run)(const Arguments&, Output&)>
void WithoutPreview(const Arguments& args, Output& out, WritePreview*) {
  // The handler is a template argument, so each use is an ordinary function whose address fits
  // CommandHandler. The preview pointer is dropped unread.
  Run(args, out);
}

void SelfTest(const Arguments&, Output& out, WritePreview*) { RunSelfTest(out); }

// Reads args[1] unchecked, which relies on the count of 2 in its row.
void Hash(const Arguments& args, Output& out, WritePreview*) { RunHashCommand(args[1], out); }

// restore reads record sizes from the layout engine, which its subsystem
// cannot call.
void Restore(const Arguments& args, Output& out, WritePreview* preview) {
  RunRestore(args, out, RecordSizeOf, preview);
}

// Needs static storage, because a row's notes are a span that refers to these lines without owning
// them.
constexpr std::string_view kRecordNotes[] = {
    "OSTYPE is Windows, Linux, macOS or All; archive records need A49.",
    "FILE is a Velkor DAT name such as event.dat; its layout comes from records.112.",
};

// RunInspect and RunGet index their arguments unchecked, so their counts must stay as they are:
// get ROOT FIELD is 3 with the word itself.
constexpr CommandRow kCommands[] = {
    {"inspect", 2, "inspect ROOT", WithoutPreview<RunInspect>, false, {}},
    {"get", 3, "get ROOT FIELD", WithoutPreview<RunGet>, false, {}},
    {"set", 0, "set ROOT FIELD VALUE [--apply]", RunSet, true, {}},
    {"restore", 0, "restore ROOT BACKUP [--apply]", Restore, true, {}},
    {"profile", 0, "profile ROOT", WithoutPreview<RunProfile>, false, {}},
    {"check-offline", 0, "check-offline ROOT", WithoutPreview<RunCheckOffline>, false, {}},
    {"set-config", 0, "set-config ROOT REQUEST.ini [--apply]", RunSetConfig, true, {}},
    {"set-server", 0, "set-server ROOT PROTOCOL REQUEST.ini [--apply]", RunSetServer, true, {}},
    {"disable-servers", 0, "disable-servers ROOT [--apply]", RunDisableServers, true, {}},
    {"ban-event", 0, "ban-event ROOT REQUEST.ini [--apply]", RunBanEvent, true, {}},
    {"get-archive", 0, "get-archive ROOT EXT OSTYPE", WithoutPreview<RunGetArchive>, false, {}},
    {"set-archive",
     0,
     "set-archive ROOT EXT OSTYPE REQUEST.ini [--apply]",
     RunSetArchive,
     true,
     {}},
    {"schema", 0, "schema ROOT FILE", WithoutPreview<RunSchema>, false, {}},
    {"list", 0, "list ROOT FILE [FIELD ...]", WithoutPreview<RunList>, false, {}},
    {"set-record", 0, "set-record ROOT FILE REQUEST.ini [--apply]", RunSetRecord, true,
     kRecordNotes},
    {"--hash", 2, "--hash FILE", Hash, false, {}},
    {"--self-test", 1, "--self-test", SelfTest, false, {}},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

const CommandRow* FindCommandRow(std::string_view word) {
  for (const CommandRow& row : kCommands) {
    if (EqualsIgnoreAsciiCase(word, row.word)) return &row;
  }
  // An unknown word is no error here; the caller has to test for null.
  return nullptr;
}

}  // namespace corvane
