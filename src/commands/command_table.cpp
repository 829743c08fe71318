/*
 * Holds the rows that connect a command word with its handler, its operands and its argument
 * count, and derives text and counts from them. FindCommandRow takes a typed word to its row.
 * PlanForm joins word and operands, and both UsageLine and PlanCount build on that text, so a
 * change to the operands changes all three. BlockKinds picks the rows with a place and puts them
 * in that order.
 */
#include "commands/command_table.h"

#include <algorithm>

#include "platform/ascii.h"

namespace corvane {

// The handlers, one file each in this folder, named for the word.
void RunInspect(const Arguments& args, Output& out, WritePreview* preview);
void RunGet(const Arguments& args, Output& out, WritePreview* preview);
void RunSet(const Arguments& args, Output& out, WritePreview* preview);
void RunRestore(const Arguments& args, Output& out, WritePreview* preview);
void RunProfile(const Arguments& args, Output& out, WritePreview* preview);
void RunCheckOffline(const Arguments& args, Output& out, WritePreview* preview);
void RunSetConfig(const Arguments& args, Output& out, WritePreview* preview);
void RunSetServer(const Arguments& args, Output& out, WritePreview* preview);
void RunDisableServers(const Arguments& args, Output& out, WritePreview* preview);
void RunBanEvent(const Arguments& args, Output& out, WritePreview* preview);
void RunGetArchive(const Arguments& args, Output& out, WritePreview* preview);
void RunSetArchive(const Arguments& args, Output& out, WritePreview* preview);
void RunSchema(const Arguments& args, Output& out, WritePreview* preview);
void RunList(const Arguments& args, Output& out, WritePreview* preview);
void RunSetRecord(const Arguments& args, Output& out, WritePreview* preview);
void RunHash(const Arguments& args, Output& out, WritePreview* preview);
void RunSelfTest(const Arguments& args, Output& out, WritePreview* preview);

namespace {

constexpr std::string_view kRecordNotes[] = {
    "OSTYPE is Windows, Linux, macOS or All; archive records need A49.",
    "FILE is a Velkor DAT name such as event.dat; its layout comes from records.112.",
};

// A row's BlockKind holds a span and not a copy, so these arrays need to live as long as the
// table.
constexpr std::string_view kFileArgument[] = {"FILE.dat"};
constexpr std::string_view kProtocolArgument[] = {"PROTOCOL"};
constexpr std::string_view kArchiveArguments[] = {"EXT", "OSTYPE"};

// A nonzero count is what protects handlers that index args without a check of their own: RunGet
// reads args[2] and has 3, RunHash reads args[1] and has 2. With 0 the handler has to check the
// count before it reads an operand.
constexpr CommandRow kCommands[] = {
    {"inspect", "ROOT", 2, RunInspect, false, {}, {}},
    {"get", "ROOT FIELD", 3, RunGet, false, {}, {}},
    {"set", "ROOT FIELD VALUE", 0, RunSet, true, {}, {}},
    {"restore", "ROOT BACKUP", 0, RunRestore, true, {}, {}},
    {"profile", "ROOT", 0, RunProfile, false, {}, {}},
    {"check-offline", "ROOT", 0, RunCheckOffline, false, {}, {}},
    {"set-config", "ROOT REQUEST.ini", 0, RunSetConfig, true, {2, {}}, {}},
    {"set-server", "ROOT PROTOCOL REQUEST.ini", 0, RunSetServer, true, {3, kProtocolArgument}, {}},
    {"disable-servers", "ROOT", 0, RunDisableServers, true, {}, {}},
    {"ban-event", "ROOT REQUEST.ini", 0, RunBanEvent, true, {5, {}}, {}},
    {"get-archive", "ROOT EXT OSTYPE", 0, RunGetArchive, false, {}, {}},
    {"set-archive",
     "ROOT EXT OSTYPE REQUEST.ini",
     0,
     RunSetArchive,
     true,
     {4, kArchiveArguments},
     {}},
    {"schema", "ROOT FILE", 0, RunSchema, false, {}, {}},
    {"list", "ROOT FILE [FIELD ...]", 0, RunList, false, {}, {}},
    {"set-record",
     "ROOT FILE REQUEST.ini",
     0,
     RunSetRecord,
     true,
     {1, kFileArgument},
     kRecordNotes},
    {"--hash", "FILE", 2, RunHash, false, {}, {}},
    {"--self-test", "", 1, RunSelfTest, false, {}, {}},
};

constexpr std::string_view kApplySuffix = " [--apply]";

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

// The pointer refers to the static table, so it stays valid and can be compared by address; the
// caller must handle null for an unknown word.
const CommandRow* FindCommandRow(std::string_view word) {
  for (const CommandRow& row : kCommands) {
    if (EqualsIgnoreAsciiCase(word, row.word)) return &row;
  }
  return nullptr;
}

std::string PlanForm(const CommandRow& row) {
  std::string form(row.word);
  // Without operands, as for --self-test, no space is added, because PlanCount would take it for
  // one more argument.
  if (!row.operands.empty()) form += " " + std::string(row.operands);
  return form;
}

std::string UsageLine(const CommandRow& row) {
  return PlanForm(row) + (row.writes ? std::string(kApplySuffix) : "");
}

// Counts the spaces of the plan form: "set-server ROOT PROTOCOL REQUEST.ini" has three, giving 4.
// This needs single spaces and operands of one word each.
std::size_t PlanCount(const CommandRow& row) {
  const std::string form = PlanForm(row);
  return 1 + static_cast<std::size_t>(std::count(form.begin(), form.end(), ' '));
}

std::vector<const CommandRow*> BlockKinds() {
  std::vector<const CommandRow*> kinds;
  for (const CommandRow& row : kCommands) {
    if (row.block.place != 0) kinds.push_back(&row);
  }
  // std::sort does not keep equal elements in order, so the result is definite only while the
  // places are distinct. Table order differs: set-record stands last among the block kinds but has
  // place 1.
  std::sort(kinds.begin(), kinds.end(), [](const CommandRow* a, const CommandRow* b) {
    return a->block.place < b->block.place;
  });
  return kinds;
}

}  // namespace corvane
