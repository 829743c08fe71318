#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mutations.h"
#include "sweep_fixture.h"

namespace corvane::campaigns {

// One command line of the sweep. Its words are written with placeholders
// that the installation fills in for the program: "ROOT" for the root,
// "@NAME" for the request file NAME, "%PATH" for a file below ROOT.
struct SweepCommand {
  std::string program = "corvane";  // or "corvane-layout", "corvane-preview", "corvane-backups"
  std::vector<std::string> words;
  std::vector<int> statuses{0, 2};  // the exit statuses a run may end with

  std::string Label() const;
  Arguments ArgumentsFor(const SweepInstallation& installation) const;
};

// A file of the installation, its damaged forms, and the commands that
// read it.
struct Subject {
  std::string file;  // as SweepInstallation names files
  std::vector<Mutation> mutations;
  std::vector<SweepCommand> commands;
};

// Every subject of the sweep: velkor.dat, records.112, velkor.exe, the
// built-in-layout DAT files, the other catalogued DAT files, the request
// files of every command that takes one, and the files of backup sets.
std::vector<Subject> SweepSubjects(const SweepInstallation& baseline,
                                   const std::vector<CatalogFile>& catalog, std::uint64_t seed);

}  // namespace corvane::campaigns
