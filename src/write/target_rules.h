#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

// A file name without its extension: "velkor.dat" gives "velkor".
std::string StemOf(const std::string& file_name);

// The target expanded to an absolute path, its directory resolved to the
// physical directory, and its file name appended again.
std::string WorkingTargetPath(const std::string& target,
                              const std::function<std::string(const std::string&)>& expand_path,
                              const std::function<std::string(const std::string&)>& resolve);

// Which new contents a target of this name accepts. Record size 0 admits only
// the four fixed DAT files (fixed_dat_files.h) and keeps those that may not
// grow at their size; one that may grow (event.dat, archive.dat) must hold
// whole records within its limit, whatever the record size.
void CheckTargetRules(const std::string& file_name, std::size_t inspected_length,
                      std::size_t new_length, std::int32_t record_size);

// The bound of a record-structured write: a record size of 1 or more, and
// new contents of whole records, at most 16 MiB.
void CheckRecordBound(std::size_t new_length, std::int32_t record_size);

}  // namespace corvane
