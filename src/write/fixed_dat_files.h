#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "platform/ascii.h"

namespace corvane {

// The fixed DAT files
// ===================
//
// velkor.dat, servers.dat, event.dat and archive.dat are the DAT files whose
// layout the program knows itself: its own commands write them with record
// size 0, and `restore` puts their backup copies back by name. What each may
// become is one row below, and every rule that asks takes it from there: the
// commit's target rules (CheckTargetRules), the restore check of a backup
// copy (PlanProvenRestore) and the edits that read and write their records.
//
// Names are compared exactly: VELKOR.DAT is none of them. Where the file
// system ignores case it is velkor.dat all the same, so the restore check
// refuses a fixed file's name in another letter case outright.
struct FixedDatFile {
  std::string_view name;  // "event.dat"
  // 0 for velkor.dat alone: one record of the profile's size, which the
  // restore check proves against the profile instead.
  std::size_t record_bytes;
  bool may_grow;           // whether a write may change the file's size
  std::size_t size_limit;  // the most bytes a write may leave (files that may grow)
  // The commit's refusal of new contents: of another size for a file that
  // may not grow, of no whole records or above the limit for one that may.
  const char* commit_message;
  // The restore's refusal of a backup copy of another layout.
  const char* backup_message;
};

inline constexpr FixedDatFile kFixedDatFiles[] = {
    {"velkor.dat", 0, false, 0, "Record size must not change.",
     "Backup layout does not match the qualified record."},
    {"servers.dat", 384, false, 0, "Record size must not change.", "Unknown server backup layout."},
    {"event.dat", 640, true, 1048576, "Event data must contain complete bounded records.",
     "Unknown event backup layout."},
    {"archive.dat", 281, true, 1048576, "Archive data must contain complete bounded records.",
     "Unknown archive backup layout."},
};

// The row of `file_name`, compared exactly; null for any other file.
constexpr const FixedDatFile* FindFixedDatFile(std::string_view file_name) {
  for (const FixedDatFile& row : kFixedDatFiles) {
    if (row.name == file_name) return &row;
  }
  return nullptr;
}

// Where the row of a name the program itself writes stands, found when it
// compiles: a name that is not in the table stops the compilation.
consteval std::size_t FixedDatFileIndex(std::string_view file_name) {
  for (std::size_t i = 0; i < std::size(kFixedDatFiles); ++i) {
    if (kFixedDatFiles[i].name == file_name) return i;
  }
  throw "not a fixed DAT file";
}

inline constexpr const FixedDatFile& kConfigDat = kFixedDatFiles[FixedDatFileIndex("velkor.dat")];
inline constexpr const FixedDatFile& kServersDat = kFixedDatFiles[FixedDatFileIndex("servers.dat")];
inline constexpr const FixedDatFile& kEventDat = kFixedDatFiles[FixedDatFileIndex("event.dat")];
inline constexpr const FixedDatFile& kArchiveDat = kFixedDatFiles[FixedDatFileIndex("archive.dat")];

// Whether `file_name` is one of the four, by its exact name.
constexpr bool IsFixedDatFile(std::string_view file_name) {
  return FindFixedDatFile(file_name) != nullptr;
}

// Whether `file_name` is one of the four in another letter case: the very
// file where the file system ignores case, yet none of the rules above.
inline bool IsFixedDatFileInOtherCase(std::string_view file_name) {
  for (const FixedDatFile& row : kFixedDatFiles) {
    if (row.name != file_name && EqualsIgnoreAsciiCase(row.name, file_name)) return true;
  }
  return false;
}

}  // namespace corvane
