#pragma once

// The installation (src/install): the data profiles of the known releases
// and the configuration image velkor.dat they describe (this header), the
// public configuration fields, the resolved root, the qualification of
// velkor.exe and the offline check that no program runs from the root. It
// may use the hash library and the platform seam.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/bytes.h"
#include "platform/files.h"

namespace corvane {

// One named length-prefixed string field of the configuration record.
struct ProfileField {
  std::string Name;     // public name, matched without regard to ASCII case
  std::int32_t Offset;  // offset of the length byte
  std::int32_t Size;    // capacity in characters; the field takes Size + 1 bytes
};

// One qualified release: how to recognise it and where its fields lie.
struct DataProfile {
  const char* Name;           // "1.12 A49"
  const char* RecordsSHA256;  // digest text of the release's records.112
  const char* DataVersion;    // marker at the head of velkor.dat
  std::int32_t RecordBytes;   // exact size of velkor.dat
  std::int32_t FieldCount;
  ProfileField Fields[16];
};

using ProfileIndex = int;
constexpr int kProfileCount = 5;
constexpr const char* kWritableProfileName = "1.12 A49";

const DataProfile& Profile(ProfileIndex index);

// ROOT/docs/records.112 if that is a file, else ROOT/records.112 (whether
// or not it exists): the records file of an installation.
std::string RecordsFilePath(const std::string& root);

// The digest of RecordsFilePath picks the profile. Fails with "Unknown
// developer records; no field offsets were used." when no profile matches.
ProfileIndex DetectProfile(const std::string& root);

// What a reader asks of a file it has read whole, while the file is still
// open and before any of its bytes are used; a refusal raises.
using ReadCheck = std::function<void(const platform::InputFile& file, const Bytes& bytes)>;

// velkor.dat of ROOT, proven to have the profile's size and data-version
// marker; `check`, when given, sees it as soon as it is read.
Bytes LoadConfigImage(const std::string& root, ProfileIndex index,
                      const ReadCheck& check = nullptr);

// A whole DAT file of at most 16 MiB; `check`, when given, sees it first.
Bytes ReadDatFile(const std::string& path, const ReadCheck& check = nullptr);

}  // namespace corvane
