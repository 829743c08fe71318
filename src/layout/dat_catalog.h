#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace corvane {

// One row of the built-in DAT catalog.
struct TDataFile {
  const char* FileName;        // lower case, "event.dat"
  const char* RecordTypeName;  // the records.112 type of one record
  bool MainConfig;             // velkor.dat: lies in ROOT, its bytes are the ConfigImage
  bool SingleRecord;           // the file holds exactly one record
  bool PersonalData;           // every command that names it is refused
};

// The 16 rows in search order.
std::span<const TDataFile> DataFiles();

// The first row whose FileName equals `name` without regard to ASCII case.
std::optional<TDataFile> FindDataFile(std::string_view name);

}  // namespace corvane
