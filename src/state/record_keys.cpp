/*
 * Finds which fields identify a record of a DAT file and reads their values from the file's bytes.
 * RecordKey first asks RecordWithItsOwnKey whether the wanted record is the managed event, and
 * otherwise takes the fields RecordKeyFields picks from the table for this layout. Both resolve
 * field names to leaves of the given type, so the type must be the one the image was written with.
 */
#include "state/record_keys.h"

#include <optional>
#include <string_view>

#include "edits/ban_event.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "platform/ascii.h"

namespace corvane {

namespace {

// One file's keys, the preferred first; a layout takes the first whose
// every field it holds (record_keys.h gives the reasons).
struct KeyRow {
  std::string_view file;
  std::vector<std::vector<std::string_view>> keys;
};

const std::vector<KeyRow>& KeyTable() {
  // Built once, on the first call. Longer keys stand before their shorter forms: with Extension
  // first, a layout that also holds OSType would never be keyed by the pair.
  static const std::vector<KeyRow> table = {
      {"archive.dat", {{"Extension", "OSType"}, {"Extension"}}},
      {"event.dat", {{"UID"}}},
      {"mbases.dat", {{"FileName"}}},
      {"fbases.dat", {{"FileName"}}},
      {"groups_g.dat", {{"Name"}}},
      {"groups_f.dat", {{"Name"}}},
      {"protocol.dat", {{"Key", "OSType"}, {"Key"}}},
      {"servers.dat", {{"Protocol"}}},
      {"echonode.dat", {{"Address.Zone", "Address.Net", "Address.Node", "Address.Point"}}},
      {"echogroup.dat", {{"Group"}}},
      {"qwknet.dat", {{"PacketID"}}},
      {"history.dat", {{"Date"}}},
  };
  return table;
}

// The leaves of `key`, or none when the layout lacks one of its fields.
std::optional<std::vector<TLeaf>> KeyLeaves(const TRecordType& type,
                                            const std::vector<std::string_view>& key) {
  std::vector<TLeaf> leaves;
  for (const std::string_view field : key) {
    std::optional<TLeaf> leaf = FindLeaf(type, field);
    // One missing field rejects the whole key, since a partial key could match several records.
    if (!leaf) return std::nullopt;
    leaves.push_back(std::move(*leaf));
  }
  return leaves;
}

}  // namespace

std::vector<TLeaf> RecordKeyFields(const TDataFile& row, const TRecordType& type) {
  for (const KeyRow& key_row : KeyTable()) {
    if (!EqualsIgnoreAsciiCase(key_row.file, row.FileName)) continue;
    for (const std::vector<std::string_view>& key : key_row.keys) {
      if (std::optional<std::vector<TLeaf>> leaves = KeyLeaves(type, key)) return *leaves;
    }
  }
  return {};
}

std::optional<OwnKey> RecordWithItsOwnKey(const TDataFile& row, const TRecordType& type,
                                          const Bytes& image) {
  // The size test also guards the division below against zero.
  if (!EqualsIgnoreAsciiCase(row.FileName, "event.dat") || type.Size <= 0) return std::nullopt;
  std::optional<TLeaf> name = FindLeaf(type, "Name");
  if (!name) return std::nullopt;
  // Whole records only: 250 bytes at a size of 100 give 2, and the last 50 bytes are not searched.
  const auto records =
      static_cast<std::int64_t>(image.size() / static_cast<std::size_t>(type.Size));
  // The first match wins, so a later event of the same name keeps its UID key.
  for (std::int64_t r = 0; r < records; ++r) {
    if (EqualsIgnoreAsciiCase(FormatLeafValue(image, r * type.Size, *name), kManagedEventName)) {
      return OwnKey{r, {std::move(*name)}};
    }
  }
  return std::nullopt;
}

std::vector<KeyValue> RecordKey(const TDataFile& row, const TRecordType& type, const Bytes& image,
                                std::int64_t index) {
  const std::int64_t base = index * type.Size;
  std::vector<KeyValue> key;
  const std::optional<OwnKey> own = RecordWithItsOwnKey(row, type, image);
  // Finding the managed event is not enough: if it is record 3, record 2 still gets the file's
  // usual key.
  const std::vector<TLeaf> fields =
      own && own->record == index ? own->fields : RecordKeyFields(row, type);
  for (const TLeaf& leaf : fields) {
    key.push_back({leaf.Path, FormatLeafValue(image, base, leaf)});  // refuses outside the image
  }
  return key;
}

}  // namespace corvane
