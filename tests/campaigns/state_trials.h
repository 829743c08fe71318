#pragma once

#include <cstdint>
#include <string>

#include "program_target.h"
#include "tally.h"

namespace corvane::campaigns {

// corvane-state in the campaigns, against one build's programs (`target`:
// the native ones, or the Windows ones under wine); each trial and round on a
// fresh installation (state_root.h).
//
// The crash trials (state_crash.cpp) kill `corvane-state ROOT DOCUMENT
// --apply` of a document that changes three files (velkor.dat, mbases.dat,
// security.dat) on entry to each system call of its counting run that the
// plan of kill points selects (strace injection, when `strace` is usable)
// and after random delays up to 1.2 times an undisturbed run. After each
// kill: every file there holds its old or its new bytes, at once and once
// wine has settled; a file is absent only under wine, only while the record
// of the open transaction exists and a complete backup set holds its old
// bytes (a kill inside wine's ReplaceFileW), and a file wine set aside holds
// old or new bytes; every backup set written to its end names its file and
// holds the old bytes; while the record exists, prune 1 --apply is refused
// with the open-transaction line and changes nothing, and `corvane-state
// recover ROOT --apply` runs to its end, names each file by what it held,
// removes the record and leaves every file old (every file new when all of
// them held their new bytes: the transaction had completed); without a
// record the files are all old or all new; then the inventory verifies every
// complete set and reports no open transaction, the next apply goes through
// and gives the new bytes, and prune 1 --apply keeps a verified set of every
// file's old bytes.
void RunStateCrashTrials(const ProgramTarget& target, const std::string& strace, int exhaustive,
                         int spread, int random, std::uint64_t seed, Tally& tally);

// The race rounds (state_race.cpp): two applies of documents that change the
// same three files to different values, the second started 0 to one typical
// run after the first. Each ends applied, or refused with the writer-lock
// message or because the other changed a file it had read; the files end all
// old, all as the one, or all as the other: never a mix, and no record of a
// transaction outlives them.
void RunStateRaceRounds(const ProgramTarget& target, int rounds, std::uint64_t seed, Tally& tally);

// The rounds against an open transaction (open_transaction_race.cpp): the
// apply of `maker` (a build) killed by `strace` on entry to the read that
// verifies its first, second or third replacement leaves the record of its
// transaction open; then, started together or at random offsets, `racer`'s
// programs: set SysopName and (of the same build) set-server TELNET and
// another apply, restore of one of the record's sets and of an older set,
// prune 1, each with --apply, and the plans of set and prune. Every write is
// refused with exactly the open-transaction line or the writer-lock line,
// every plan warns, the tree keeps every byte, the record's sets stay whole,
// hold the old bytes and verify; then recover leaves every file old (every
// file new when all three were new at the kill), removes the record, and the
// next write applies.
void RunOpenTransactionRounds(const ProgramTarget& maker, const ProgramTarget& racer,
                              const std::string& strace, int rounds, std::uint64_t seed,
                              Tally& tally);

}  // namespace corvane::campaigns
