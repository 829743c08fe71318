/*
 * Recognises the files of a backup set, and a commit's temporary file, by name alone, without
 * touching the disk. ParseSetFileName takes off at most one sidecar suffix and leaves the rest to
 * IsCopyName, which finds the ID by counting back from the end. IsTransactionIdText then judges
 * the ID, for copies and temporary names alike.
 */
#include "backups/backup_names.h"

namespace corvane {

namespace {

constexpr std::size_t kIdLength = 36;
constexpr const char kCopyPrefix[] = "corvane-";
constexpr const char kCopySuffix[] = ".dat";
constexpr const char kTemporaryPrefix[] = ".corvane-";
constexpr const char kTemporarySuffix[] = ".new";

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "corvane-" STEM "-" ID ".dat"; the stem may hold hyphens of its own, the
// ID is always the last 36 characters before the extension.
bool IsCopyName(const std::string& name) {
  const std::size_t prefix = sizeof kCopyPrefix - 1;
  const std::size_t suffix = sizeof kCopySuffix - 1;
  // The shortest copy name has an empty stem: 8 + 1 + 36 + 4 = 49 characters. There id_at is 9 and
  // name[8] must be a second hyphen, so the prefix's own hyphen never counts as the one before the
  // ID.
  if (name.size() < prefix + 1 + kIdLength + suffix) return false;
  if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) return false;
  const std::size_t id_at = name.size() - suffix - kIdLength;
  return name[id_at - 1] == '-' && IsTransactionIdText(name.substr(id_at, kIdLength));
}

}  // namespace

bool IsTransactionIdText(const std::string& text) {
  if (text.size() != kIdLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !IsUpperHexDigit(text[i])) return false;
  }
  return true;
}

std::optional<SetFileName> ParseSetFileName(const std::string& name) {
  for (const auto& [suffix, role] :
       {std::pair{".sha256", SetFileRole::kDigest}, std::pair{".target", SetFileRole::kTarget}}) {
    // For a name shorter than the suffix the length wraps around and substr gives the whole name;
    // ends_with then rejects it.
    const std::string copy = name.substr(0, name.size() - std::string(suffix).size());
    if (name.ends_with(suffix) && IsCopyName(copy)) return SetFileName{copy, role};
  }
  if (IsCopyName(name)) return SetFileName{name, SetFileRole::kCopy};
  return std::nullopt;
}

std::string CopyNameStem(const std::string& copy_name) {
  const std::size_t prefix = sizeof kCopyPrefix - 1;
  const std::size_t rest = 1 + kIdLength + sizeof kCopySuffix - 1;
  // Only the length is checked here. For "corvane-servers-ID.dat", 56 characters less 8 and 41
  // leave the 7 of "servers".
  if (copy_name.size() < prefix + rest) return std::string();
  return copy_name.substr(prefix, copy_name.size() - prefix - rest);
}

bool IsTemporaryFileName(const std::string& name) {
  const std::size_t prefix = sizeof kTemporaryPrefix - 1;
  const std::size_t suffix = sizeof kTemporarySuffix - 1;
  // The exact length leaves no room for a stem: 9 + 36 + 4 = 49.
  return name.size() == prefix + kIdLength + suffix && name.starts_with(kTemporaryPrefix) &&
         name.ends_with(kTemporarySuffix) && IsTransactionIdText(name.substr(prefix, kIdLength));
}

}  // namespace corvane
