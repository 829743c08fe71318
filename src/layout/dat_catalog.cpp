/*
 * Keeps the DAT catalog as one constant table. Listing and lookup both read it, so a row added
 * there reaches both.
 */
#include "layout/dat_catalog.h"

#include "platform/ascii.h"

namespace corvane {

namespace {

// The flags are positional: MainConfig, SingleRecord, PersonalData. Two files share RecGroup, so a
// record type does not identify a file.
const TDataFile kDataFiles[] = {
    {"velkor.dat", "RecConfig", true, true, false},
    {"archive.dat", "RecArchive", false, false, false},
    {"event.dat", "RecEvent", false, false, false},
    {"security.dat", "RecSecurity", false, false, false},
    {"mbases.dat", "RecMessageBase", false, false, false},
    {"fbases.dat", "RecFileBase", false, false, false},
    {"groups_g.dat", "RecGroup", false, false, false},
    {"groups_f.dat", "RecGroup", false, false, false},
    {"protocol.dat", "RecProtocol", false, false, false},
    {"servers.dat", "ServerInfoRecord", false, false, false},
    {"echonode.dat", "RecEchoMailNode", false, false, false},
    {"echogroup.dat", "RecEchoMailGroup", false, false, false},
    {"qwknet.dat", "RecQwkNetwork", false, false, false},
    {"history.dat", "RecHistory", false, false, false},
    {"users.dat", "RecUser", false, false, true},
    {"callers.dat", "RecLastOn", false, false, true},
};

}  // namespace

// The span views the static table, so it stays valid after the call.
std::span<const TDataFile> DataFiles() { return kDataFiles; }

std::optional<TDataFile> FindDataFile(std::string_view name) {
  for (const TDataFile& row : kDataFiles) {
    // The row is copied out, but its text pointers still refer to string literals.
    if (EqualsIgnoreAsciiCase(row.FileName, name)) return row;
  }
  return std::nullopt;
}

}  // namespace corvane
