#pragma once

#include <string>

#include "platform/bytes.h"

namespace corvane {

// Creates a new file that only its owner, the system and the administrators
// can open (POSIX: mode 0600 whatever the umask), writes `data` with the file
// opened without sharing, and flushes it to the disk before returning. An
// existing file at the path is never opened or changed: the call fails with
// "Cannot create a protected new file.". A failed write ("Protected file write
// failed.") or flush ("Protected file synchronization failed.") leaves the
// new file as far as it was written; the caller decides what to do with it.
void WriteProtectedNewFile(const std::string& path, const Bytes& data);

// The whole file, opened with other readers and writers allowed, so that it
// can be read while the commit's guard holds it. No size bound: the callers
// bound what they read. Fails with the platform's open-failure message or
// "Stream read error".
Bytes ReadFileBytes(const std::string& path);

}  // namespace corvane
