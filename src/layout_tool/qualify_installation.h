#pragma once

#include <span>
#include <string>

#include "layout/command_layout.h"
#include "platform/output.h"

namespace corvane {

// corvane-layout --qualify ROOT: the evidence for admitting an installation's
// release, read-only. ROOT is resolved as the write commands resolve it; the
// records file, velkor.exe and velkor.dat are read where the commands look
// for them (in that order, with the commands' messages when one cannot be
// read), and no other file is opened. Prints:
//
//   Root, RecordsFile, RecordsSHA256, RecordsKnown (the profile whose digest
//   it is, or none), ExecutableFile, ExecutableSHA256, ExecutableKnown
//   (profile and build, or none), ConfigFile, ConfigBytes, ConfigMarker;
//   per profile row: Profile=NAME, one Check.NAME= line per check ("pass,"
//   and what it proved, or "fail," and the number of mismatches followed by
//   one Mismatch.KEY=expected X; found Y line each), then Compatible=true or
//   Compatible=false and the count. Every row checks RecConfig and
//   velkor.dat; a row that admits writing also checks `command_layouts` and
//   every row of the DAT catalog;
//   Verdict=NAME, none, or ambiguous with the names; and for a verdict whose
//   digests are not in the tables yet, one DigestLine.FILE=LINE each: the
//   table line of the source file FILE that would carry the digest.
//
// Two rows can be alike in everything this checks (A47 and A48 share their
// fields and marker); a known records digest then decides between them.
// Returns 0 for exactly one profile, 1 for none or more than one.
int QualifyInstallation(const std::string& root, std::span<const CommandLayout> command_layouts,
                        Output& out);

}  // namespace corvane
