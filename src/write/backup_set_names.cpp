/*
 * Builds the names of backup sets and temporary files by joining constant parts around a stem and
 * an ID, and recognises them by testing the same constants, so both directions change together.
 * Reading works from the outside in: ParseSetFileName strips at most one sidecar suffix,
 * StemOfCopyName cuts the rest at fixed distances from its end, and IsTransactionIdText checks the
 * ID. Nothing here touches the disk or keeps state.
 */
#include "write/backup_set_names.h"

#include <utility>

namespace corvane {

namespace {

constexpr std::size_t kIdLength = 36;
constexpr char kCopyPrefix[] = "corvane-";
constexpr char kCopySuffix[] = ".dat";
constexpr char kDigestSuffix[] = ".sha256";
constexpr char kTargetSuffix[] = ".target";
constexpr char kTemporaryPrefix[] = ".corvane-";
constexpr char kTemporarySuffix[] = ".new";

constexpr std::size_t LengthOf(const char* text) { return std::char_traits<char>::length(text); }

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The STEM of "corvane-" STEM "-" ID ".dat"; nullopt for any other name. The
// stem may hold hyphens of its own, the ID is always the last 36 characters
// before the extension.
std::optional<std::string> StemOfCopyName(const std::string& name) {
  const std::size_t prefix = LengthOf(kCopyPrefix);
  const std::size_t suffix = LengthOf(kCopySuffix);
  // The shortest name, with an empty stem, has 8 + 1 + 36 + 4 = 49 characters. This test comes
  // first because the unsigned subtraction for id_at could wrap on a shorter name.
  if (name.size() < prefix + 1 + kIdLength + suffix) return std::nullopt;
  if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) return std::nullopt;
  const std::size_t id_at = name.size() - suffix - kIdLength;
  if (name[id_at - 1] != '-' || !IsTransactionIdText(name.substr(id_at, kIdLength))) {
    return std::nullopt;
  }
  return name.substr(prefix, id_at - 1 - prefix);
}

}  // namespace

std::string BackupCopyName(const std::string& stem, const std::string& id) {
  return kCopyPrefix + stem + "-" + id + kCopySuffix;
}

std::string DigestSidecarOf(const std::string& copy) { return copy + kDigestSuffix; }

std::string TargetSidecarOf(const std::string& copy) { return copy + kTargetSuffix; }

std::string TemporaryFileName(const std::string& id) {
  return kTemporaryPrefix + id + kTemporarySuffix;
}

bool IsTransactionIdText(const std::string& text) {
  if (text.size() != kIdLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !IsUpperHexDigit(text[i])) return false;
  }
  return true;
}

// Takes a bare file name: a path such as backups/corvane-... fails the prefix test and gives
// nullopt.
std::optional<SetFileName> ParseSetFileName(const std::string& name) {
  for (const auto& [suffix, role] : {std::pair{kDigestSuffix, SetFileRole::kDigest},
                                     std::pair{kTargetSuffix, SetFileRole::kTarget}}) {
    if (!name.ends_with(suffix)) continue;
    const std::string copy = name.substr(0, name.size() - LengthOf(suffix));
    if (std::optional<std::string> stem = StemOfCopyName(copy)) {
      return SetFileName{copy, role, std::move(*stem)};
    }
  }
  if (std::optional<std::string> stem = StemOfCopyName(name)) {
    return SetFileName{name, SetFileRole::kCopy, std::move(*stem)};
  }
  return std::nullopt;
}

bool IsTemporaryFileName(const std::string& name) {
  const std::size_t prefix = LengthOf(kTemporaryPrefix);
  const std::size_t suffix = LengthOf(kTemporarySuffix);
  // The exact length, 9 + 36 + 4 = 49, is tested first, so substr cannot start past the end and no
  // extra character fits around the ID.
  return name.size() == prefix + kIdLength + suffix && name.starts_with(kTemporaryPrefix) &&
         name.ends_with(kTemporarySuffix) && IsTransactionIdText(name.substr(prefix, kIdLength));
}

}  // namespace corvane
