#pragma once

// What get-archive and set-archive both read: the record's key from the
// command line, then archive.dat of an A49 installation, which set-archive
// also qualifies (a read needs no qualified executable).

#include <cstdint>
#include <string>

#include "install/installation.h"
#include "platform/arguments.h"
#include "write/report.h"

namespace corvane {

struct ArchiveFile {
  std::string ext;
  std::uint8_t os_type = 0;
  DatWrite write;
};

// `access` is kConfig for get-archive, kQualifiedConfig for set-archive.
ArchiveFile ReadArchiveFile(const Arguments& args, InstallAccess access);

}  // namespace corvane
