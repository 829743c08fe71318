#pragma once

#include <memory>
#include <string>

#include "platform/disk.h"

namespace corvane {

// The writer lock of a root: R".corvane.lock" (R is the resolved root with
// one trailing delimiter) opened, created when absent, without sharing and
// with its first byte locked (Disk::OpenWriterLock: the same lock for a POSIX
// writer and a Windows writer under wine), and proven not to be a reparse
// point. Whoever holds it is the only one changing files under the root: the
// commit, from its lock step to its clean-up, and anything else that removes
// or changes files there (corvane-backups prune).
// Raises "Another writer holds the root lock or the lock is unavailable." or
// "Writer lock must not be a reparse point."; the lock is released when the
// handle goes away.
std::unique_ptr<platform::DiskHandle> TakeWriterLock(platform::Disk& disk,
                                                     const std::string& root_prefix);

}  // namespace corvane
