#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mutations.h"
#include "program_target.h"
#include "support/installation.h"
#include "support/temp_dir.h"

namespace corvane::campaigns {

// One leaf of a record type as `schema` prints it.
struct SchemaLeaf {
  std::string path;
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::string kind;  // "unsigned", "string", ...
};

// A catalogued DAT file whose layout comes from records.112.
struct CatalogFile {
  std::string name;  // "security.dat"
  std::int32_t record_bytes = 0;
  std::vector<SchemaLeaf> leaves;

  const SchemaLeaf* FirstOfKind(const std::string& kind) const;
};

// `text` cut to the capacity of a string leaf.
std::string FittingText(const std::string& text, const SchemaLeaf& leaf);

// The layouts of the catalogued files that `schema` describes on a fresh
// installation, asked of the program under test.
std::vector<CatalogFile> ProbeCatalog(const ProgramTarget& target,
                                      const std::vector<std::string>& names);

// The installation that every sweep trial starts from: the campaign DAT
// files, two records in each other catalogued file, a backup set of
// velkor.dat and one of event.dat, and a valid request for every command
// that takes one. Requests live outside ROOT, in a directory of their own,
// with an intact copy of records.112 ("requests/records.112").
//
// Files are named by a relative path: below ROOT ("velkor.dat",
// "data/event.dat", "backups/..."), or "requests/NAME" for a request.
class SweepInstallation {
 public:
  SweepInstallation(const ProgramTarget& target, const std::vector<CatalogFile>& catalog);

  const std::string& Root() const { return root_; }
  std::string Native(const std::string& relative) const;
  std::string ForProgram(const std::string& relative) const {
    return target_.ToProgram(Native(relative));
  }

  // Writes a damaged form in place of the file.
  void Apply(const Mutation& mutation, const std::string& relative) const;

  // The file names of the two backup copies below ROOT/backups.
  static const char* const kConfigBackup;
  static const char* const kEventBackup;

 private:
  void WriteRequests(const std::vector<CatalogFile>& catalog) const;
  void WriteBackup(const std::string& name, const Bytes& copy, const std::string& target) const;

  const ProgramTarget& target_;
  testing::Installation install_;
  std::string root_;
  testing::TempDir requests_;
};

// The baseline bytes of a file of a fresh sweep installation.
Bytes BaselineOf(const SweepInstallation& installation, const std::string& relative);

}  // namespace corvane::campaigns
