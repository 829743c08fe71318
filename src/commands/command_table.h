#pragma once

// The commands (src/commands): corvane's command table (this header), its
// dispatch and usage text (run_command.h), and one file per command word
// holding that command's argument check, the gates it opens the
// installation with (install/installation.h) and its report, with the few
// steps that several commands share (data_file_write.h, archive_file.h,
// record_file.h, config_write_report.h). corvane, corvane-preview and
// corvane-state all run commands through this library. It may use the domain
// edits, the layout engine, the write path, the installation, the native
// codecs, the request files, the hash library and the platform seam.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// The commands of corvane
// =======================
//
// One row for each command word, in the order of the usage text. Dispatch
// (RunCommand), the usage text (PrintUsage), corvane-preview's forms and
// corvane-state's block kinds all walk this table; a new command is one row
// and one handler file. The words are distinct, so at most one row applies
// to a command line and the order of the rows decides nothing but the usage
// text.

// Runs the command of its row. `preview` is null for corvane; for a write
// command it takes the place of the write's commit.
using CommandHandler = void (*)(const Arguments& args, Output& out, WritePreview* preview);

// A write command that corvane-state takes as a block of its documents: the
// header's arguments between the word and the request ("[set-server
// PROTOCOL]"), and its place in the list of block kinds that the document's
// refusals and the manual name (1 first; 0: not a block kind).
struct BlockKind {
  int place = 0;
  std::span<const std::string_view> arguments;
};

struct CommandRow {
  std::string_view word;  // lower case; the command line's word in any ASCII case
  // The usage line's words after the command word ("ROOT FIELD VALUE"),
  // without a write's " [--apply]".
  std::string_view operands;
  // The one argument count (word included) dispatch hands to the handler;
  // 0: any count, the handler checks its own and refuses with its usage.
  // Another count is an unsupported command.
  std::size_t count;
  CommandHandler handler;
  // A write command: its usage line ends in " [--apply]", corvane-preview
  // shows its plan and the sweep of the campaigns applies it.
  bool writes;
  BlockKind block;
  // Lines of the usage text printed after this row's line.
  std::span<const std::string_view> notes;
};

std::span<const CommandRow> CommandTable();

// The row of a command word, compared without regard to ASCII case; null
// when no row has it.
const CommandRow* FindCommandRow(std::string_view word);

// The row's usage line after "  corvane ": the word, its operands and, for a
// write, " [--apply]".
std::string UsageLine(const CommandRow& row);

// A write's plan as corvane-preview takes it: the usage line without
// " [--apply]", and its argument count, word included.
std::string PlanForm(const CommandRow& row);
std::size_t PlanCount(const CommandRow& row);

// The rows that are block kinds of corvane-state, in the order of their
// places.
std::vector<const CommandRow*> BlockKinds();

}  // namespace corvane
