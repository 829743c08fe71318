#pragma once

#include <string>

namespace corvane {

// Digest text of a whole file of at most 64 MiB, read once into memory.
std::string HashFile(const std::string& path);

}  // namespace corvane
