#pragma once

#include <string>

namespace corvane {

// Digest text of a whole file of at most 64 MiB ("Profile input exceeds the
// 64 MiB limit."), read once in pieces through one buffer: the file is never
// held whole in memory.
std::string HashFile(const std::string& path);

}  // namespace corvane
