/*
 * Collects the backup sets under a root and describes what is wrong with a set. A set is a copy
 * plus two sidecar files named after it; a part that is absent stays an empty optional, so damaged
 * sets can be listed and then reported. The check returns its findings as text, and an empty list
 * means that none were found.
 */
#include "backup_sets.h"

#include <filesystem>
#include <map>

#include "hash/sha256.h"
#include "support/temp_dir.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

namespace {

std::optional<Bytes> ReadIfPresent(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a symbolic link counts as absent, as does a
  // directory.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return std::nullopt;
  return testing::ReadFileBytesForTest(path);
}

std::optional<std::string> ReadTextIfPresent(const std::string& path) {
  const std::optional<Bytes> bytes = ReadIfPresent(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// A sidecar cut off before its CR LF makes the set incomplete.
bool EndsWithLineEnd(const std::optional<std::string>& text) {
  return text && text->size() >= 2 && text->ends_with("\r\n");
}

}  // namespace

bool BackupSet::Complete() const {
  return copy && EndsWithLineEnd(digest_sidecar) && EndsWithLineEnd(target_sidecar);
}

BackupSet ReadBackupSet(const std::string& copy_path) {
  BackupSet set;
  set.copy_path = copy_path;
  set.name = fs::path(copy_path).filename().string();
  set.copy = ReadIfPresent(copy_path);
  set.digest_sidecar = ReadTextIfPresent(copy_path + ".sha256");
  set.target_sidecar = ReadTextIfPresent(copy_path + ".target");
  return set;
}

std::vector<BackupSet> ListBackupSets(const std::string& root) {
  const fs::path backups = fs::path(root) / "backups";
  // The three files of a set fold into one entry, and the map yields the sets sorted by name. A
  // sidecar left without its copy still produces a set.
  std::map<std::string, std::string> copies;  // name -> copy path
  std::error_code error;
  // A missing backups directory sets error, which gives an empty list instead of an exception.
  for (auto it = fs::directory_iterator(backups, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    std::string name = it->path().filename().string();
    for (const char* sidecar : {".sha256", ".target"}) {
      if (name.ends_with(sidecar)) name.resize(name.size() - std::string(sidecar).size());
    }
    copies[name] = (backups / name).string();
  }
  std::vector<BackupSet> sets;
  for (const auto& [name, path] : copies) sets.push_back(ReadBackupSet(path));
  return sets;
}

bool IsTransactionId(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The hyphens of the 8-4-4-4-12 form; lower-case digits are refused below.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> CheckBackupSet(const BackupSet& set, const std::string& stem,
                                        const std::string& relative_target) {
  std::vector<std::string> problems;
  const std::string head = "corvane-" + stem + "-";
  // The 4 is the length of ".dat". The head ends in '-', which ".dat" lacks, so the two cannot
  // overlap and the subtraction cannot wrap.
  if (!set.name.starts_with(head) || !set.name.ends_with(".dat") ||
      !IsTransactionId(set.name.substr(head.size(), set.name.size() - head.size() - 4))) {
    problems.push_back("backup " + set.name + " is not named corvane-" + stem + "-ID.dat");
  }
  if (!set.Complete()) {
    problems.push_back("backup " + set.name + " is incomplete");
    // The comparisons below dereference all three parts, so an incomplete set must stop here.
    return problems;
  }
  // The whole line is compared, so the two spaces, the bare file name and the CR LF must match
  // exactly.
  const std::string digest_line = Sha256Hex(*set.copy) + "  " + set.name + "\r\n";
  if (*set.digest_sidecar != digest_line) {
    problems.push_back("backup " + set.name + ": digest sidecar \"" + *set.digest_sidecar +
                       "\" does not verify the copy");
  }
  if (*set.target_sidecar != relative_target + "\r\n") {
    problems.push_back("backup " + set.name + ": target sidecar \"" + *set.target_sidecar +
                       "\" does not name " + relative_target);
  }
  return problems;
}

}  // namespace corvane::campaigns
