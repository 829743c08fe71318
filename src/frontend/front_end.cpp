/*
 * Answers the words that companion programs share and hands everything else to the program's own
 * work. RunFrontEnd decides on the first argument alone, inside RunGuarded, so an unknown option
 * and a failing body are reported in the same way. The usage text and the version answer both take
 * the version from ProgramVersion.
 */
#include "frontend/front_end.h"

#include "platform/ascii.h"
#include "platform/guarded_run.h"
#include "platform/tool_error.h"

#ifndef CORVANE_VERSION
#error "The build passes the project version as CORVANE_VERSION."
#endif

namespace corvane {

namespace {

bool IsVersionWord(std::string_view word) { return AsciiLower(word) == "--version"; }

// Compares the whole word, so "--twice=1" does not match an option "--twice".
bool IsTakenOption(const ProgramFrontEnd& program, std::string_view word) {
  for (const std::string& option : program.options) {
    if (EqualsIgnoreAsciiCase(word, option)) return true;
  }
  return false;
}

}  // namespace

std::string_view ProgramVersion() { return CORVANE_VERSION; }

bool IsHelpWord(std::string_view word) {
  if (word == "/?") return true;
  const std::string lowered = AsciiLower(word);
  return lowered == "--help" || lowered == "-h" || lowered == "/h";
}

void PrintProgramUsage(const ProgramFrontEnd& program, Output& out) {
  const std::string lead = "  " + program.name + " ";
  out.Line(program.name + " " + std::string(ProgramVersion()) + " - " + program.summary);
  out.Line(lead + "--help | -h | /h | /?");
  out.Line(lead + "--version");
  for (const std::string& form : program.forms) out.Line(lead + form);
  for (const std::string& note : program.notes) out.Line(note);
  out.Line("See " + (program.manual.empty() ? program.name : program.manual) + "(1).");
}

int RunFrontEnd(const ProgramFrontEnd& program, const Arguments& args, Output& out, Output& err,
                const std::function<int()>& body) {
  // Set from inside the lambda, and left at 0 for the help and version answers.
  int status = 0;
  const int guarded = RunGuarded(
      program.name,
      [&] {
        // The order matters. The empty case must come before any use of args[0], and help and
        // version before the unknown-option test, which would otherwise refuse them for their
        // "--".
        if (args.empty()) {
          PrintProgramUsage(program, out);
          status = program.no_arguments_status;
        } else if (IsHelpWord(args[0])) {
          PrintProgramUsage(program, out);
        } else if (IsVersionWord(args[0])) {
          out.Line(program.name + " " + std::string(ProgramVersion()));
        } else if (args[0].starts_with("--") && !IsTakenOption(program, args[0])) {
          throw ToolError("Unknown option " + args[0] + "; see --help.");
        } else {
          status = body();
        }
      },
      out, err);
  // A failure caught by the guard wins over the status, which is still 0 when the body threw.
  return guarded != 0 ? guarded : status;
}

}  // namespace corvane
