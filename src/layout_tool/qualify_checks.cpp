/*
 * Compares a records catalog and the bytes of velkor.dat with tables of expected layouts and
 * describes the differences as text. A difference is recorded in the returned LayoutCheck and not
 * thrown, so a caller can run the checks one after another and add up their mismatches. The
 * configuration record and the command layouts are both turned into expected leaves and share
 * CheckRecordType; a catalog row needs just a usable type, and the file check works on raw bytes.
 */
#include "layout_tool/qualify_checks.h"

#include "layout/layout_lines.h"
#include "layout/leaf_fields.h"
#include "platform/ascii.h"

namespace corvane {

namespace {

constexpr const char* kNone = "none";

std::string ByteCount(std::int64_t count) { return std::to_string(count) + " bytes"; }

// A type that records can be stored as, or the reason it cannot.
std::optional<std::string> UnusableType(const TRecordType* type) {
  // The null test must come first, since the later ones read the type.
  if (type == nullptr) return "not declared";
  if (!type->Storable) return "not storable";
  if (type->Size < 1) return "empty";
  return std::nullopt;
}

// The leaf of `type` at `expected.Path`, compared in place, size, kind and
// capacity with what a table expects there.
void CompareLeaf(const TRecordType& type, const std::string& type_name, const TLeaf& expected,
                 std::vector<LayoutMismatch>& mismatches) {
  const std::optional<TLeaf> found = FindLeaf(type, expected.Path);
  if (found && found->Offset == expected.Offset && found->Size == expected.Size &&
      found->Kind == expected.Kind && found->Capacity == expected.Capacity) {
    return;
  }
  mismatches.push_back(LayoutMismatch{type_name + "." + expected.Path, LeafPlaceText(expected),
                                      found ? LeafPlaceText(*found) : kNone});
}

// Checks the size of `type` and each expected leaf; `evidence` describes a
// pass.
LayoutCheck CheckRecordType(const TRecordCatalog& catalog, const std::string& type_name,
                            std::int32_t record_bytes, const std::vector<TLeaf>& fields,
                            const std::string& evidence_suffix) {
  // Evidence is written from the expected numbers before anything is compared, so it is true of
  // the installation only if Mismatches stays empty.
  LayoutCheck check{.Name = type_name,
                    .Evidence = ByteCount(record_bytes) + "," + std::to_string(fields.size()) +
                                " fields" + evidence_suffix};
  const TRecordType* type = catalog.FindType(type_name);
  // Stops with a single mismatch, because the type may be null and the steps below read it.
  if (const std::optional<std::string> unusable = UnusableType(type)) {
    check.Mismatches.push_back(LayoutMismatch{type_name, "storable", *unusable});
    return check;
  }
  // A wrong size does not end the check, so the differing fields are listed along with it.
  if (type->Size != record_bytes) {
    check.Mismatches.push_back(LayoutMismatch{
        type_name + ".RecordBytes", std::to_string(record_bytes), std::to_string(type->Size)});
  }
  for (const TLeaf& field : fields) CompareLeaf(*type, type_name, field, check.Mismatches);
  return check;
}

}  // namespace

std::string StoredDataVersion(const Bytes& config) {
  // Nine bytes are the length byte and eight characters. In a file that long, a first byte of 5
  // gives "length byte 5", while 8 gives the characters at indexes 1 to 8.
  if (config.size() < 9) return kNone;
  if (config[0] != 8) return "length byte " + std::to_string(config[0]);
  return DisplayText(std::string(config.begin() + 1, config.begin() + 9));
}

LayoutCheck CheckConfigRecord(const TRecordCatalog& catalog, const DataProfile& profile) {
  std::vector<TLeaf> fields;
  for (std::int32_t i = 0; i < profile.FieldCount; ++i) {
    const ProfileField& field = profile.Fields[i];
    fields.push_back(ShortStringLeaf(field.Name, field.Offset, field.Size));
  }
  return CheckRecordType(catalog, "RecConfig", profile.RecordBytes, fields, "");
}

LayoutCheck CheckConfigFile(const Bytes& config, const DataProfile& profile) {
  LayoutCheck check{.Name = "velkor.dat",
                    .Evidence = ByteCount(profile.RecordBytes) + ",marker " + profile.DataVersion};
  // The size and the marker are tested independently: a file of 5 bytes fails on its size and then
  // again on its marker, which reads as none.
  if (config.size() != static_cast<std::size_t>(profile.RecordBytes)) {
    check.Mismatches.push_back(LayoutMismatch{
        "velkor.dat.Size", std::to_string(profile.RecordBytes), std::to_string(config.size())});
  }
  const std::string marker = StoredDataVersion(config);
  if (marker != profile.DataVersion) {
    check.Mismatches.push_back(
        LayoutMismatch{"velkor.dat.DataVersion", profile.DataVersion, marker});
  }
  return check;
}

LayoutCheck CheckCommandLayout(const TRecordCatalog& catalog, const CommandLayout& layout) {
  return CheckRecordType(catalog, layout.RecordTypeName, layout.RecordBytes, layout.Fields,
                         "," + layout.Commands);
}

LayoutCheck CheckCatalogRow(const TRecordCatalog& catalog, const TDataFile& row) {
  LayoutCheck check{.Name = std::string("Catalog.") + row.FileName};
  // Returns before the type lookup, so a personal-data row causes no mismatch even if its type is
  // not declared.
  if (row.PersonalData) {
    check.Evidence = "personal data";
    check.Skipped = true;
    return check;
  }
  const TRecordType* type = catalog.FindType(row.RecordTypeName);
  if (const std::optional<std::string> unusable = UnusableType(type)) {
    check.Mismatches.push_back(
        LayoutMismatch{check.Name, std::string("storable ") + row.RecordTypeName, *unusable});
    return check;
  }
  // Evidence waits until here because it quotes the size of the found type, which must not be
  // null.
  check.Evidence = std::string(row.RecordTypeName) + "," + ByteCount(type->Size);
  return check;
}

}  // namespace corvane
