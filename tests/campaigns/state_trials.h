#pragma once

#include <cstdint>
#include <string>

#include "tally.h"

namespace corvane::campaigns {

// corvane-state in the campaigns, against the native build's programs.
//
// The crash trials kill `corvane-state ROOT DOCUMENT --apply` of a document
// that changes three files (velkor.dat, mbases.dat, security.dat) on entry
// to each system call of its counting run (strace injection, when `strace`
// is usable) and after random delays. After each kill: every file holds its
// old or its new bytes; while the record of the open transaction exists,
// `corvane-state recover ROOT --apply` runs to its end and leaves every file
// old; without a record the files are all old or all new; every complete
// backup set verifies in the inventory; and the next apply goes through.
void RunStateCrashTrials(const std::string& programs, const std::string& strace, int exhaustive,
                         int spread, int random, std::uint64_t seed, Tally& tally);

// The race rounds: two applies of documents that change the same three
// files to different values, at once. Each ends applied, or refused with the
// writer-lock message or because the other changed a file it had read; the
// files end all old, all as the one, or all as the other: never a mix.
void RunStateRaceRounds(const std::string& programs, int rounds, std::uint64_t seed, Tally& tally);

}  // namespace corvane::campaigns
