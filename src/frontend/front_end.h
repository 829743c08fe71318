#pragma once

// The front end of the companion programs
// =======================================
//
// This folder holds what every program built on the libraries answers the
// same way before its own work starts: the help words, the version and the
// shape of a usage text. It uses the platform subsystem only, so that any
// program may build on it. The version is the build's project version,
// handed to this folder alone by the build (CORVANE_VERSION).
//
// A companion program describes itself in a ProgramFrontEnd and runs its
// work through RunFrontEnd, which looks at the first argument only:
//
//   no arguments              the usage text on standard output, status
//                             no_arguments_status (0, or 2 for a program
//                             that needs arguments)
//   --help, -h, /h, /?        the usage text, status 0 (IsHelpWord)
//   --version (any case)      "NAME VERSION", status 0
//   another word beginning    "NAME: Unknown option WORD; see --help." on
//   with "--" that is none    standard error, status 2
//   of `options`
//   anything else             the program's own work (`body`), under
//                             RunGuarded: a ToolError ends it with the one
//                             line "NAME: MESSAGE" and status 2
//
// The usage text, every line ending CR LF:
//
//   NAME VERSION - SUMMARY
//     NAME --help | -h | /h | /?
//     NAME --version
//     NAME FORM                  one line for each of `forms`
//   NOTE                         each of `notes`
//   See MANUAL(1).               MANUAL is `manual`, or NAME
//
// corvane itself keeps its own specified usage and answers; it shares only
// IsHelpWord and ProgramVersion.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane {

// The version of every program of this build, such as "0.6.1".
std::string_view ProgramVersion();

// --help, -h or /h in any ASCII case, or exactly /?.
bool IsHelpWord(std::string_view word);

// What a program tells its front end about itself.
struct ProgramFrontEnd {
  std::string name;                  // "corvane-backups"
  std::string summary;               // the rest of the usage text's title
  std::vector<std::string> forms;    // each way to call it, after the name
  std::vector<std::string> notes;    // lines after the forms
  std::vector<std::string> options;  // the "--" words it takes first, any case
  std::string manual;                // the manual page that describes it; empty: `name`
  int no_arguments_status = 0;       // 2 where the program needs arguments
};

// The usage text above.
void PrintProgramUsage(const ProgramFrontEnd& program, Output& out);

// The whole run of the program: the front end's answers above, or `body`'s
// exit status (0, or 1 where the program gives it a meaning) when it
// returns. Returns the exit status.
int RunFrontEnd(const ProgramFrontEnd& program, const Arguments& args, Output& out, Output& err,
                const std::function<int()>& body);

}  // namespace corvane
