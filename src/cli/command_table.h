#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// The commands of corvane
// =======================
//
// One row for each command word, in the order of the usage text. Dispatch
// (RunCommand), the usage text (PrintUsage) and corvane-preview's choice of
// what it shows all walk this table; a new command is one row and one
// handler. The words are distinct, so at most one row applies to a command
// line and the order of the rows decides nothing but the usage text.

// Runs the command of its row. `preview` is null for corvane; for a row that
// can be previewed it takes the place of the write's commit.
using CommandHandler = void (*)(const Arguments& args, Output& out, WritePreview* preview);

struct CommandRow {
  std::string_view word;  // lower case; the command line's word in any ASCII case
  // The one argument count (word included) dispatch hands to the handler;
  // 0: any count, the handler checks its own and refuses with its usage.
  // Another count is an unsupported command.
  std::size_t count;
  std::string_view usage;  // the usage line after "  corvane "
  CommandHandler handler;
  // A write command that corvane-preview can show; its usage line then ends
  // in " [--apply]".
  bool previewable;
  // Lines of the usage text printed after this row's line.
  std::span<const std::string_view> notes;
};

std::span<const CommandRow> CommandTable();

// The row of a command word, compared without regard to ASCII case; null
// when no row has it.
const CommandRow* FindCommandRow(std::string_view word);

}  // namespace corvane
