#pragma once

#include <string>

#include "child_process.h"
#include "program_target.h"
#include "tally.h"
#include "tree_snapshot.h"

namespace corvane::campaigns {

// Holds one run to the contract of the program, whatever its input: it
// ended by itself within its time; with status 0 and nothing on standard
// error, or with status 2 and exactly one line "PROGRAM: MESSAGE" on
// standard error; every output line ends with CR LF, and standard output
// carries printable ASCII only. Notes in `tally` what is worth a figure.
void CheckRunContract(const ChildResult& result, const std::string& program, Verdict& verdict,
                      Tally& tally);

// Holds the installation's tree after a run to what the run reported: a
// run that did not report "Action=Applied" changed nothing (a refusal may
// leave the empty writer-lock file and the backups directory, as a commit
// refused late does); an applied run replaced exactly one file and left
// exactly one complete backup set of that file's old bytes, or, a restore
// onto an absent target, added exactly that file, no backup set, and printed
// an empty Backup= line. Returns whether the tree changed.
bool CheckTreeAfterRun(const std::string& root, const TreeSnapshot& before,
                       const TreeSnapshot& after, const ChildResult& result,
                       const ProgramTarget& target, Verdict& verdict, Tally& tally);

}  // namespace corvane::campaigns
