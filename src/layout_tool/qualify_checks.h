#pragma once

#include <string>
#include <vector>

#include "install/profiles.h"
#include "layout/command_layout.h"
#include "layout/dat_catalog.h"
#include "layout/record_catalog.h"
#include "platform/bytes.h"

namespace corvane {

// The data-version marker at the head of velkor.dat as shown: its 8
// characters after a length byte of 8, else "length byte N", or "none" for
// a file too short to hold one.
std::string StoredDataVersion(const Bytes& config);

// One place where an installation differs from what a table expects.
struct LayoutMismatch {
  std::string Key;  // what differs: "RecConfig.SysopName", "velkor.dat.DataVersion"
  std::string Expected;
  std::string Found;  // "none" when the records file lacks it
};

// The outcome of one check: what it proved when it passes, or every mismatch.
struct LayoutCheck {
  std::string Name;      // "RecConfig", "velkor.dat", "ServerInfoRecord", "Catalog.event.dat"
  std::string Evidence;  // "8192 bytes,15 fields"
  std::vector<LayoutMismatch> Mismatches;
  bool Skipped = false;  // a personal-data file, whose layout no command uses
};

// RecConfig of the records file: the profile's size and each of its fields
// at its offset, as a short string of its capacity.
LayoutCheck CheckConfigRecord(const TRecordCatalog& catalog, const DataProfile& profile);

// The bytes of velkor.dat: the profile's size and data-version marker.
LayoutCheck CheckConfigFile(const Bytes& config, const DataProfile& profile);

// A layout built into commands against the record type the records file
// declares for it: the size and every field the commands use.
LayoutCheck CheckCommandLayout(const TRecordCatalog& catalog, const CommandLayout& layout);

// One row of the DAT catalog: its record type is declared, storable and not
// empty, as the record commands require. Personal-data rows are skipped.
LayoutCheck CheckCatalogRow(const TRecordCatalog& catalog, const TDataFile& row);

}  // namespace corvane
