#pragma once

// The parts of the sweep's subject list, shared by the files that build it.

#include <cstddef>
#include <string>
#include <vector>

#include "sweep_subjects.h"

namespace corvane::campaigns::sweep_parts {

inline constexpr std::size_t kDatLimit = 16777216;        // DAT files are read up to 16 MiB
inline constexpr std::size_t kHashLimit = 67108864;       // hashed files up to 64 MiB
inline constexpr std::size_t kRecordsLimit = 1048576;     // records.112 characters
inline constexpr std::size_t kRequestLimit = 65536;       // request characters, CR LF counted
inline constexpr std::size_t kGrowingDatLimit = 1048576;  // event.dat and archive.dat in a commit

using Words = std::vector<std::string>;

// The command with and without --apply.
void PlanAndApply(std::vector<SweepCommand>& commands, Words words);

// `count` copies of `record` joined: a file at a size bound.
Mutation Repeated(const Bytes& record, std::size_t count, const std::string& label);

// The subjects of the DAT files.
Subject ConfigSubject(const SweepInstallation& baseline, Mutator& mutator);
Subject ServersSubject(const SweepInstallation& baseline, Mutator& mutator);
Subject EventsSubject(const SweepInstallation& baseline, Mutator& mutator);
Subject ArchivesSubject(const SweepInstallation& baseline, Mutator& mutator);
Subject CatalogSubject(const SweepInstallation& baseline, const CatalogFile& file,
                       Mutator& mutator);
Subject PersonalSubject(Mutator& mutator);

// The companion programs' commands added to the subjects whose files they
// read.
void AddCompanionCommands(std::vector<Subject>& subjects);

}  // namespace corvane::campaigns::sweep_parts
