/*
 * Fills a byte image with synthetic DAT records for a given layout, each value computed from the
 * record number and the leaf's position alone, so equal arguments build the same texts.
 * MakeRecords walks records and leaves, LeafValue picks a value text by the leaf's kind, with
 * StringValue and SetValue for strings and sets, and ParseLeafValue receives that text with the
 * image and the record's base offset.
 */
#include "bench/dat_records.h"

#include <string>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "platform/ascii.h"

namespace corvane::bench {
namespace {

constexpr const char* kTopics[] = {
    "General chat", "Sysop corner", "Programming", "Retro computing", "Ham radio",  "Net echo",
    "Trading post", "Door games",   "Music",       "Books and films", "Local news", "Help desk"};
constexpr int kTopicCount = sizeof kTopics / sizeof kTopics[0];

// Cuts at the leaf's capacity, so a long text still goes into a short field: with capacity 13,
// "Programming 1202" becomes "Programming 1".
std::string Fit(std::string text, std::int32_t capacity) {
  if (text.size() > static_cast<std::size_t>(capacity)) text.resize(capacity);
  return text;
}

// Largest value that a number of `size` bytes holds, capped so that the
// figures look like counters and levels rather than noise.
std::uint64_t Modulus(std::int32_t size) { return size == 1 ? 256 : 60000; }

// The first match wins, and the name must already be in lower case, as LeafValue passes it.
std::string StringValue(const std::string& name, const TLeaf& leaf, std::int64_t record) {
  const std::string n = std::to_string(record);
  const std::string topic = kTopics[record % kTopicCount];
  if (name == "name") return Fit(topic + " " + n, leaf.Capacity);
  if (name == "qwkname") return Fit("AREA" + n, leaf.Capacity);
  if (name == "echotag") return Fit("VELKOR.AREA" + n, leaf.Capacity);
  if (name == "newsname") return Fit("alt.bbs.area" + n, leaf.Capacity);
  if (name == "filename") return Fit("area" + n, leaf.Capacity);
  if (name == "path") return Fit("C:\\velkor\\msgs\\area" + n, leaf.Capacity);
  // Levels run from s10 to s99 and start again: record 95 gives s15.
  if (name.size() > 6 && name.compare(name.size() - 6, 6, "access") == 0) {
    return Fit("s" + std::to_string(10 + record % 90), leaf.Capacity);
  }
  if (name == "origin") return Fit("Harbour Light BBS, node " + n, leaf.Capacity);
  if (name == "sponsor") return Fit("Mara Quill", leaf.Capacity);
  if (IsCredentialField(name)) return Fit("pw" + n, leaf.Capacity);
  return Fit(topic, leaf.Capacity);
}

// The modulo wraps each further member into the declared range, and a step as large as the span is
// left out. For 0..6, record 3 gives "0,5,1" and step 11 is skipped.
std::string SetValue(const TLeaf& leaf, std::int64_t record) {
  const std::int64_t span = leaf.SetHigh - leaf.SetLow + 1;
  std::string text = std::to_string(leaf.SetLow);
  for (std::int64_t step : {2, 5, 11}) {
    if (step < span) text += "," + std::to_string(leaf.SetLow + (record + step) % span);
  }
  return text;
}

std::string LeafValue(const TLeaf& leaf, std::size_t position, std::int64_t record) {
  const std::string name = AsciiLower(LeafBaseName(leaf.Path));
  switch (leaf.Kind) {
    case lkUnsigned:
      // Numbers start again at 0 with record 65536, so they are unique only below that.
      if (name == "index" || name == "uid") return std::to_string(record % 65536);
      return std::to_string((static_cast<std::uint64_t>(record) * 31 + position * 7) %
                            Modulus(leaf.Size));
    case lkSigned:
      if (name == "created" && leaf.Size >= 4) return std::to_string(1700000000 + record * 60);
      // The sum is unsigned, so it is cast before 100 is taken off; otherwise 0 - 100 would wrap.
      // Results lie in -100..99, within one signed byte.
      return std::to_string(static_cast<std::int64_t>((record + position) % 200) - 100);
    case lkBoolean:
      return record % 3 == 0 ? "false" : "true";
    case lkChar:
      return std::string(1, static_cast<char>('A' + record % 26));
    case lkString:
      return StringValue(name, leaf, record);
    case lkSet:
      return SetValue(leaf, record);
    default:
      return {};
  }
}

}  // namespace

Bytes MakeRecords(const TRecordType& type, std::int64_t count) {
  Bytes image(static_cast<std::size_t>(type.Size) * static_cast<std::size_t>(count), 0);
  for (std::int64_t record = 0; record < count; ++record) {
    const std::int64_t base = record * type.Size;
    for (std::size_t i = 0; i < type.Leaves.size(); ++i) {
      const TLeaf& leaf = type.Leaves[i];
      if (leaf.Kind == lkPointer || IsReservedField(leaf.Path)) continue;
      ParseLeafValue(image, base, leaf, LeafValue(leaf, i, record));
    }
  }
  return image;
}

}  // namespace corvane::bench
