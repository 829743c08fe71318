#pragma once

// corvane-make-demo [--release A44|A46|A47|A48|A49] DIR builds the demo
// installation that scripts/demo, the README and the manual pages show the
// programs on: a complete installation of the release (A49 unless --release
// names another) with realistic values, made from the reference qualification
// files, in DIR. An older release's demo carries a stand-in velkor.exe, as
// only A49 has qualified executables; an unknown release is refused before
// anything is made. DIR must not exist yet or be an empty directory: a link at
// DIR (a reparse point on Windows), a file, or a directory with anything in
// it is refused with one line ("PATH is not empty; the demo needs a new or
// empty directory.") and left exactly as it was. On success it prints the
// installation's root, one CR LF line.
//
// No arguments (usage, status 2), the help words, --version and an unknown
// option are the shared front end's (frontend/front_end.h). Returns the exit
// status: 0, or 2 after printing "corvane-make-demo: MESSAGE" on `err`.

#include "frontend/front_end.h"
#include "platform/arguments.h"
#include "platform/output.h"

namespace corvane::testing {

ProgramFrontEnd MakeDemoFrontEnd();

int RunMakeDemo(const Arguments& args, Output& out, Output& err);

}  // namespace corvane::testing
