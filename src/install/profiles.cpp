/*
 * Recognises a release by the digest of its records file and reads DAT files whole. DetectProfile
 * turns the digest into an index of the static profile table, and LoadConfigImage uses that index
 * to know the size and version marker velkor.dat must have, so detection comes first. Both readers
 * check the size before reading and show the bytes to the caller's check before returning them.
 */
#include "install/profiles.h"

#include "hash/hash_file.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// Rows 0 and 1 keep UnsecurePath far behind the other paths and OutboundPath
// at 908; from A47 on the record grew and both moved up.
#define CORVANE_A44_FIELDS                                                                      \
  {                                                                                             \
    {"SystemPath", 17, 80}, {"DataPath", 98, 80}, {"LogsPath", 179, 80}, {"MsgsPath", 260, 80}, \
        {"ThemePath", 341, 80}, {"SemaPath", 584, 80}, {"InboundPath", 665, 80},                \
        {"UnsecurePath", 4646, 80}, {"OutboundPath", 908, 80}, {"BBSName", 989, 30}, {          \
      "SysopName", 1020, 30                                                                     \
    }                                                                                           \
  }
// The fields lie without gaps: each offset is the one before plus its capacity plus the length
// byte. So 17 + 80 + 1 gives 98 for DataPath, and 989 + 30 + 1 gives 1020 for BBSLocation.
#define CORVANE_A47_FIELDS                                                                      \
  {                                                                                             \
    {"SystemPath", 17, 80}, {"DataPath", 98, 80}, {"LogsPath", 179, 80}, {"MsgsPath", 260, 80}, \
        {"ThemePath", 341, 80}, {"Python2Lib", 422, 80}, {"Python3Lib", 503, 80},               \
        {"SemaPath", 584, 80}, {"InboundPath", 665, 80}, {"UnsecurePath", 746, 80},             \
        {"OutboundPath", 827, 80}, {"AttachPath", 908, 80}, {"BBSName", 989, 30},               \
        {"BBSLocation", 1020, 30}, {                                                            \
      "SysopName", 1051, 30                                                                     \
    }                                                                                           \
  }

// The digests are those of the reference records files in qualification/; a
// test holds the table and the files together.
const DataProfile kProfiles[kProfileCount] = {
    {"1.12 A44", "9cb68ab2184b00e555980cd14ab7a503dc7010925158a14dd4bc0eb30749578c", "1.12 A44",
     5282, 11, CORVANE_A44_FIELDS},
    {"1.12 A46", "ecde24bfac264971e597cfaca3960a900dd896cf7320eab92d288feb95a66a68", "1.12 A46",
     5282, 11, CORVANE_A44_FIELDS},
    {"1.12 A47", "dd74ebf06747e6ae583afb053200efc1e74b4516aa552595a85b96aa291ab1f9", "1.12 A47",
     8192, 15, CORVANE_A47_FIELDS},
    {"1.12 A48", "b805c4f6f1535748ecf7cbee5aa0ca57a974843f0215dc48c09d4d032f2fc781", "1.12 A47",
     8192, 15, CORVANE_A47_FIELDS},
    {"1.12 A49", "56e713fc6aefecf4d378707799f1eb87243a261a877416c4c7c8fa516bcecf5a", "1.12 A49",
     8192, 15, CORVANE_A47_FIELDS},
};

#undef CORVANE_A44_FIELDS
#undef CORVANE_A47_FIELDS

// Inclusive, and applied by ReadDatFile; velkor.dat has an exact size instead.
constexpr std::uint64_t kDatFileLimit = 16777216;  // 16 MiB

}  // namespace

// The index is used as given, so it must be 0 to 4, the range DetectProfile returns.
const DataProfile& Profile(ProfileIndex index) { return kProfiles[index]; }

std::string RecordsFilePath(const std::string& root) {
  // The docs placement wins; a directory of that name does not count.
  const std::string docs = platform::JoinPath(platform::JoinPath(root, "docs"), "records.112");
  // The fallback is not tested for existence, so a missing records file shows up when
  // DetectProfile hashes it.
  return platform::IsExistingFile(docs) ? docs : platform::JoinPath(root, "records.112");
}

ProfileIndex DetectProfile(const std::string& root) {
  const std::string digest = HashFile(RecordsFilePath(root));
  for (ProfileIndex i = 0; i < kProfileCount; ++i) {
    // The digests of the rows differ, so the first match is the only one.
    if (digest == kProfiles[i].RecordsSHA256) return i;
  }
  throw ToolError("Unknown developer records; no field offsets were used.");
}

Bytes LoadConfigImage(const std::string& root, ProfileIndex index, const ReadCheck& check) {
  const DataProfile& profile = kProfiles[index];
  platform::InputFile file(platform::JoinPath(root, "velkor.dat"));
  const std::uint64_t size = file.Size();
  // The exact size also guarantees that the nine header bytes read below are there.
  if (size != static_cast<std::uint64_t>(profile.RecordBytes)) {
    throw ToolError("DAT size does not match the measured profile.");
  }
  Bytes bytes = file.ReadAll(size);
  // Runs before the version checks, so a refusal by the caller wins over a wrong header.
  if (check) check(file, bytes);
  // The marker is a length-prefixed string: byte 0 holds its length, 8, and bytes 1 to 8 hold text
  // such as "1.12 A49".
  if (bytes[0] != 8) throw ToolError("Unknown DAT data-version header.");
  // Compares with DataVersion and not Name, because the two can differ: the A48 row expects the
  // marker "1.12 A47".
  if (std::string(bytes.begin() + 1, bytes.begin() + 9) != profile.DataVersion) {
    throw ToolError("DAT data-version marker does not match its developer records.");
  }
  return bytes;
}

Bytes ReadDatFile(const std::string& path, const ReadCheck& check) {
  platform::InputFile file(path);
  const std::uint64_t size = file.Size();
  // Tested before ReadAll, so an oversized file is refused without being read.
  if (size > kDatFileLimit) throw ToolError("File exceeds the supported DAT size.");
  Bytes bytes = file.ReadAll(size);
  // An empty file gets this far too, so a check must accept empty bytes or refuse them itself.
  if (check) check(file, bytes);
  return bytes;
}

}  // namespace corvane
