#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The files named in a Linux memory-map listing (the text of /proc/PID/maps),
// each once, in the order of their first mapping. Anonymous and special
// mappings ([heap], [stack], anon_inode:...) name no file and are left out;
// the kernel's " (deleted)" after a removed file stays, as in the image link,
// and its escape \012 for a newline in a name is turned back into one.
std::vector<std::string> MappedFilesIn(std::string_view listing);

}  // namespace corvane::platform
