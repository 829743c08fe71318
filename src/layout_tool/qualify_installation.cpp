/*
 * Gathers the files of an installation, tests them against each profile row and decides which
 * single profile they fit. ReadInstallation loads everything first, and the later steps work from
 * that one InstallationFiles value. QualifyRow prints the checks of a row and tells whether it is
 * compatible, ChooseProfile settles on one of the compatible rows, and PrintVerdict and
 * PrintDigestLines report the outcome. Compatibility rests on the layouts and the configuration
 * file; an unknown digest rejects nothing by itself.
 */
#include "layout_tool/qualify_installation.h"

#include <optional>
#include <vector>

#include "hash/hash_file.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/load_catalog.h"
#include "layout_tool/qualify_checks.h"
#include "platform/path_text.h"

namespace corvane {

namespace {

// Where a maintainer puts the digests of a release the tool admits.
constexpr const char* kProfilesSource = "src/install/profiles.cpp";
constexpr const char* kBuildsSource = "src/install/native_binary.cpp";

// What the installation holds, read once before anything is compared.
struct InstallationFiles {
  std::string root;
  std::string records_path;
  std::string records_digest;
  std::string executable_path;
  std::string executable_digest;
  std::string config_path;
  Bytes config;
  std::unique_ptr<TRecordCatalog> catalog;
};

// In the order the commands read them: the records digest, the executable,
// the configuration record, the layouts.
InstallationFiles ReadInstallation(const std::string& root_text) {
  // The root is resolved first because the other paths are built on it. The order of the reads
  // decides which failure is reported when several files cannot be read.
  InstallationFiles files;
  files.root = ResolveRoot(root_text);
  files.records_path = RecordsFilePath(files.root);
  files.records_digest = HashFile(files.records_path);
  files.executable_path = platform::JoinPath(files.root, "velkor.exe");
  files.executable_digest = HashFile(files.executable_path);
  files.config_path = platform::JoinPath(files.root, "velkor.dat");
  files.config = ReadDatFile(files.config_path);
  files.catalog = LoadRecordCatalog(files.root);
  return files;
}

// An empty result means that no row carries the digest, not that the installation is unfit.
std::optional<ProfileIndex> KnownRecords(const std::string& digest) {
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    if (digest == Profile(i).RecordsSHA256) return i;
  }
  return std::nullopt;
}

// The result counts from 0, while PrintFiles shows it from 1: index 0 prints as build 1.
std::optional<int> KnownBuild(const std::string& digest) {
  for (int build = 0; build < kQualifiedBuildCount; ++build) {
    if (digest == QualifiedBuildDigest(build)) return build;
  }
  return std::nullopt;
}

// A single profile name admits writing. It brings the longer list of checks in QualifyRow and the
// executable's line in PrintDigestLines.
bool AdmitsWriting(const DataProfile& profile) {
  return std::string(profile.Name) == kWritableProfileName;
}

void PrintFiles(const InstallationFiles& files, Output& out) {
  const std::optional<ProfileIndex> records = KnownRecords(files.records_digest);
  const std::optional<int> build = KnownBuild(files.executable_digest);
  out.Line("Root=" + files.root);
  out.Line("RecordsFile=" + files.records_path);
  out.Line("RecordsSHA256=" + files.records_digest);
  out.Line("RecordsKnown=" + (records ? std::string(Profile(*records).Name) : "none"));
  out.Line("ExecutableFile=" + files.executable_path);
  out.Line("ExecutableSHA256=" + files.executable_digest);
  out.Line("ExecutableKnown=" +
           (build ? std::string(kWritableProfileName) + " build " + std::to_string(*build + 1)
                  : "none"));
  out.Line("ConfigFile=" + files.config_path);
  out.Line("ConfigBytes=" + std::to_string(files.config.size()));
  out.Line("ConfigMarker=" + StoredDataVersion(files.config));
}

std::string MismatchCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " mismatch" : " mismatches");
}

// Prints one check; returns its number of mismatches.
std::size_t PrintCheck(const LayoutCheck& check, Output& out) {
  // Tested before the empty list, because a skipped check has no mismatches either and would
  // otherwise print as a pass.
  if (check.Skipped) {
    out.Line("Check." + check.Name + "=skipped," + check.Evidence);
    return 0;
  }
  if (check.Mismatches.empty()) {
    out.Line("Check." + check.Name + "=pass," + check.Evidence);
    return 0;
  }
  out.Line("Check." + check.Name + "=fail," + MismatchCount(check.Mismatches.size()));
  for (const LayoutMismatch& mismatch : check.Mismatches) {
    out.Line("Mismatch." + mismatch.Key + "=expected " + mismatch.Expected + "; found " +
             mismatch.Found);
  }
  return check.Mismatches.size();
}

// Runs and prints every check of one profile row; true when nothing differs.
bool QualifyRow(const InstallationFiles& files, const DataProfile& profile,
                std::span<const CommandLayout> command_layouts, Output& out) {
  out.Line(std::string("Profile=") + profile.Name);
  // Each check adds its count and a failure does not end the row, so later checks are still
  // printed. Two checks failing with 1 and 3 mismatches give "Compatible=false,4 mismatches".
  std::size_t mismatches = PrintCheck(CheckConfigRecord(*files.catalog, profile), out);
  mismatches += PrintCheck(CheckConfigFile(files.config, profile), out);
  if (AdmitsWriting(profile)) {
    for (const CommandLayout& layout : command_layouts) {
      mismatches += PrintCheck(CheckCommandLayout(*files.catalog, layout), out);
    }
    for (const TDataFile& row : DataFiles()) {
      mismatches += PrintCheck(CheckCatalogRow(*files.catalog, row), out);
    }
  }
  out.Line(mismatches == 0 ? "Compatible=true" : "Compatible=false," + MismatchCount(mismatches));
  return mismatches == 0;
}

// The one profile of the installation among the compatible rows: the row the
// records digest names when it is among them, else the only one.
std::optional<ProfileIndex> ChooseProfile(const std::vector<ProfileIndex>& compatible,
                                          const std::optional<ProfileIndex>& known) {
  for (ProfileIndex index : compatible) {
    // An empty optional equals no index, so an unknown digest falls through to the count below.
    // With rows 0 and 1 compatible, a digest naming row 1 picks it, and an unknown digest picks
    // nothing. A digest that names an incompatible row has no say.
    if (known == index) return index;
  }
  if (compatible.size() == 1) return compatible.front();
  return std::nullopt;
}

void PrintVerdict(const std::vector<ProfileIndex>& compatible,
                  const std::optional<ProfileIndex>& chosen, Output& out) {
  if (chosen) {
    out.Line(std::string("Verdict=") + Profile(*chosen).Name);
    return;
  }
  // With nothing chosen, the list is empty or holds at least two rows, since ChooseProfile accepts
  // a lone one; what remains after this branch is therefore ambiguous.
  if (compatible.empty()) {
    out.Line("Verdict=none");
    return;
  }
  std::string line = "Verdict=ambiguous";
  for (ProfileIndex index : compatible) line += std::string(",") + Profile(index).Name;
  out.Line(line);
}

// The table lines, written as the tables in the source write them, for the
// digests the tables lack. A records digest that another row already carries
// gets none: no two rows may share one.
void PrintDigestLines(const InstallationFiles& files, const DataProfile& profile, Output& out) {
  // The text is the start of a table row: it ends with a comma after the data version and leaves
  // the brace open.
  if (!KnownRecords(files.records_digest)) {
    out.Line(std::string("DigestLine.") + kProfilesSource + "={\"" + profile.Name + "\", \"" +
             files.records_digest + "\", \"" + profile.DataVersion + "\",");
  }
  // Independent of the records digest: a known records file beside a new executable gets this line
  // alone.
  if (AdmitsWriting(profile) && !KnownBuild(files.executable_digest)) {
    out.Line(std::string("DigestLine.") + kBuildsSource + "=\"" + files.executable_digest + "\",");
  }
}

}  // namespace

int QualifyInstallation(const std::string& root, std::span<const CommandLayout> command_layouts,
                        Output& out) {
  // Reading comes before printing, so a file that cannot be read leaves no partial report.
  const InstallationFiles files = ReadInstallation(root);
  PrintFiles(files, out);
  // Filled in table order, which is also the order of the names in an ambiguous verdict.
  std::vector<ProfileIndex> compatible;
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    if (QualifyRow(files, Profile(i), command_layouts, out)) compatible.push_back(i);
  }
  const std::optional<ProfileIndex> chosen =
      ChooseProfile(compatible, KnownRecords(files.records_digest));
  PrintVerdict(compatible, chosen, out);
  // Digest lines carry the name and data version of one profile, so without a choice there is
  // nothing to print.
  if (!chosen) return 1;
  PrintDigestLines(files, Profile(*chosen), out);
  return 0;
}

}  // namespace corvane
