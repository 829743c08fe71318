#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

// The text after the last path delimiter (the whole text when there is none).
std::string FileNameOf(const std::string& path);

// The text before the last path delimiter. A directory that would be empty
// or a bare drive ("C:") keeps its delimiter, so that it never turns into
// the current directory.
std::string DirectoryOf(const std::string& path);

// A file name without its extension: "velkor.dat" gives "velkor".
std::string StemOf(const std::string& file_name);

// velkor.dat, servers.dat, event.dat and archive.dat, by their exact names:
// the DAT files whose layout the program knows itself.
bool IsFixedDatFile(const std::string& file_name);

// The target expanded to an absolute path, its directory resolved to the
// physical directory, and its file name appended again.
std::string WorkingTargetPath(const std::string& target,
                              const std::function<std::string(const std::string&)>& expand_path,
                              const std::function<std::string(const std::string&)>& resolve);

// Which new contents a target of this name accepts. Record size 0 admits only
// the four fixed DAT files and keeps velkor.dat and servers.dat at their size;
// archive.dat and event.dat must hold whole records of at most 1 MiB.
void CheckTargetRules(const std::string& file_name, std::size_t inspected_length,
                      std::size_t new_length, std::int32_t record_size);

// The bound of a record-structured write: a record size of 1 or more, and
// new contents of whole records, at most 16 MiB.
void CheckRecordBound(std::size_t new_length, std::int32_t record_size);

}  // namespace corvane
