#pragma once

// An independent check of a printed record change, shared by the tests and
// the fuzz target: it reads the lines back, finds each reported leaf in the
// layout, and proves against the two images that the lines and the hidden
// count together cover exactly the changed bytes, that every value text is
// the one `list` prints and writes back the bytes it shows, and that no
// credential shows a value. Header-only and free of GoogleTest, so nothing of
// it reaches the program.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/record_list.h"
#include "layout/record_type.h"
#include "platform/bytes.h"
#include "platform/tool_error.h"

namespace corvane::testing {

// One leaf that the printed change reports.
struct ReportedLeaf {
  std::size_t record = 0;
  const TLeaf* leaf = nullptr;
  std::optional<std::string> before;  // the Before. value
  std::optional<std::string> after;   // the After. value
  bool secret = false;                // SecretChanged.R.PATH=true
};

struct PrintedChange {
  std::size_t records_before = 0;
  std::size_t records_after = 0;
  std::vector<ReportedLeaf> leaves;
  std::uint64_t hidden = 0;
  std::uint64_t fields = 0;
};

namespace change_check {

inline std::vector<std::string> CrLfLines(const std::string& text, std::string& error) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      error = "a line without CR LF: " + text.substr(start);
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::optional<std::uint64_t> Decimal(const std::string& text) {
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

inline std::optional<std::uint64_t> KeyValue(const std::string& line, const std::string& key) {
  if (!line.starts_with(key + "=")) return std::nullopt;
  return Decimal(line.substr(key.size() + 1));
}

inline const TLeaf* LeafAt(const TRecordType& type, const std::string& path) {
  for (const TLeaf& leaf : type.Leaves) {
    if (leaf.Path == path) return &leaf;
  }
  return nullptr;
}

// "SIDE.R.PATH=VALUE" into its parts; false when the line has another form.
inline bool SplitLeafLine(const std::string& line, std::string& side, std::size_t& record,
                          std::string& path, std::string& value) {
  for (const char* prefix : {"Before.", "After.", "SecretChanged."}) {
    if (!line.starts_with(prefix)) continue;
    side = prefix;
    const std::size_t dot = line.find('.', side.size());
    const std::size_t equals = line.find('=', side.size());
    if (dot == std::string::npos || equals == std::string::npos || dot > equals) return false;
    const std::optional<std::uint64_t> index = Decimal(line.substr(side.size(), dot - side.size()));
    if (!index) return false;
    record = static_cast<std::size_t>(*index);
    path = line.substr(dot + 1, equals - dot - 1);
    value = line.substr(equals + 1);
    return true;
  }
  return false;
}

inline bool SetBit(const std::uint8_t* field, std::int32_t v) {
  return (field[v / 8] >> (v % 8)) & 1;
}

// Whether the field `written` holds what the stored field shows: all bytes
// for the plain kinds, length and characters for a string, the members of
// the allowed range for a set.
inline bool SameShownValue(const TLeaf& leaf, const std::uint8_t* stored,
                           const std::uint8_t* written) {
  switch (leaf.Kind) {
    case lkString:
      return std::equal(stored, stored + 1 + stored[0], written);
    case lkSet:
      for (std::int32_t v = std::max(0, leaf.SetLow); v <= leaf.SetHigh && v / 8 < leaf.Size; ++v) {
        if (SetBit(stored, v) != SetBit(written, v)) return false;
      }
      return true;
    default:
      return std::equal(stored, stored + leaf.Size, written);
  }
}

// The value text `list` prints for the leaf, and that it writes back the
// bytes it shows (a boolean byte other than 0 or 1 prints as its number,
// which no write accepts).
inline std::string CheckValueText(const TLeaf& leaf, const Bytes& image, std::size_t base,
                                  const std::string& text) {
  const std::string where = leaf.Path + " of record at " + std::to_string(base);
  try {
    if (FormatLeafValue(image, static_cast<std::int64_t>(base), leaf) != text) {
      return where + ": \"" + text + "\" is not the value text list prints";
    }
    const std::uint8_t* stored = image.data() + base + static_cast<std::size_t>(leaf.Offset);
    if (leaf.Kind == lkBoolean && stored[0] > 1) {
      return text == std::to_string(stored[0]) ? "" : where + ": odd boolean printed " + text;
    }
    Bytes scratch(static_cast<std::size_t>(leaf.Offset + leaf.Size), 0);
    ParseLeafValue(scratch, 0, leaf, text);
    if (!SameShownValue(leaf, stored, scratch.data() + leaf.Offset)) {
      return where + ": \"" + text + "\" does not write back its bytes";
    }
  } catch (const ToolError& error) {
    return where + ": \"" + text + "\" fails: " + error.what();
  }
  return "";
}

}  // namespace change_check

// Reads the lines PrintRecordChange printed; returns what is malformed, or
// an empty text.
inline std::string ParsePrintedChange(const TRecordType& type, const std::string& text,
                                      PrintedChange& change) {
  using namespace change_check;
  std::string error;
  const std::vector<std::string> lines = CrLfLines(text, error);
  if (!error.empty()) return error;
  if (lines.size() < 4) return "fewer than four lines";
  const auto before = KeyValue(lines[0], "RecordsBefore");
  const auto after = KeyValue(lines[1], "RecordsAfter");
  const auto hidden = KeyValue(lines[lines.size() - 2], "HiddenBytesChanged");
  const auto fields = KeyValue(lines.back(), "ChangedFields");
  if (!before || !after || !hidden || !fields) return "the summary lines are malformed";
  change.records_before = static_cast<std::size_t>(*before);
  change.records_after = static_cast<std::size_t>(*after);
  change.hidden = *hidden;
  change.fields = *fields;
  for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
    std::string side, path, value;
    std::size_t record = 0;
    if (!SplitLeafLine(lines[i], side, record, path, value)) return "malformed: " + lines[i];
    const TLeaf* leaf = LeafAt(type, path);
    if (leaf == nullptr) return "no leaf " + path + ": " + lines[i];
    const bool continues = !change.leaves.empty() && change.leaves.back().record == record &&
                           change.leaves.back().leaf == leaf && side == "After." &&
                           change.leaves.back().before && !change.leaves.back().after;
    if (!continues) change.leaves.push_back({record, leaf});
    ReportedLeaf& reported = change.leaves.back();
    if (side == "Before.") {
      reported.before = value;
    } else if (side == "After.") {
      reported.after = value;
    } else {
      if (value != "true") return "a secret shows a value: " + lines[i];
      reported.secret = true;
    }
  }
  return "";
}

// Checks the printed change of `before` into `after` (records of `type`);
// returns the first fault found, or an empty text.
inline std::string CheckPrintedChange(const TRecordType& type, const Bytes& before,
                                      const Bytes& after, const std::string& text) {
  using namespace change_check;
  PrintedChange change;
  if (std::string error = ParsePrintedChange(type, text, change); !error.empty()) return error;
  const auto size = static_cast<std::size_t>(type.Size);
  const std::size_t records_before = before.size() / size;
  const std::size_t records_after = after.size() / size;
  if (change.records_before != records_before || change.records_after != records_after) {
    return "wrong record counts";
  }
  if (change.fields != change.leaves.size()) return "ChangedFields is not the reported count";

  // Which bytes changed, and which the reported leaves cover.
  const std::size_t records = std::max(records_before, records_after);
  const std::size_t end = std::max(before.size(), after.size());
  std::vector<bool> changed(end), covered(end);
  for (std::size_t p = 0; p < end; ++p) {
    const std::size_t record = p / size;
    const bool whole_in_both = record < records ? record < records_before && record < records_after
                                                : p < before.size() && p < after.size();
    changed[p] = !whole_in_both || before[p] != after[p];
  }
  std::size_t previous_record = 0;
  std::int64_t previous_offset = -1;
  for (const ReportedLeaf& reported : change.leaves) {
    const TLeaf& leaf = *reported.leaf;
    const std::string name = std::to_string(reported.record) + "." + leaf.Path;
    if (reported.record < previous_record ||
        (reported.record == previous_record && leaf.Offset <= previous_offset)) {
      return name + " is out of record and offset order";
    }
    previous_record = reported.record;
    previous_offset = leaf.Offset;
    const bool in_before = reported.record < records_before;
    const bool in_after = reported.record < records_after;
    if (!in_before && !in_after) return name + " lies in no record";
    const bool credential = IsCredentialField(leaf.Path);
    if (credential != reported.secret) return name + " breaks the credential rule";
    if (!credential && !IsListedByDefault(leaf)) return name + " is a leaf list hides";
    if (!credential &&
        (reported.before.has_value() != in_before || reported.after.has_value() != in_after)) {
      return name + " lacks a side or shows one that does not exist";
    }
    const std::size_t base = reported.record * size;
    const std::size_t start = base + static_cast<std::size_t>(leaf.Offset);
    bool any_changed = false;
    for (std::size_t p = start; p < start + static_cast<std::size_t>(leaf.Size); ++p) {
      any_changed = any_changed || changed[p];
      covered[p] = true;
    }
    if (!any_changed) return name + " is reported but none of its bytes changed";
    if (reported.before && reported.after && *reported.before == *reported.after) {
      return name + " is reported with the same value text";
    }
    for (const auto& [side, image] :
         {std::pair{&reported.before, &before}, std::pair{&reported.after, &after}}) {
      if (!*side) continue;
      if (std::string fault = CheckValueText(leaf, *image, base, **side); !fault.empty()) {
        return fault;
      }
    }
  }

  // Every leaf that changed its shown value or a secret is reported.
  std::size_t next = 0;
  for (std::size_t record = 0; record < records; ++record) {
    const std::size_t base = record * size;
    const bool both = record < records_before && record < records_after;
    for (const TLeaf& leaf : type.Leaves) {
      const bool credential = IsCredentialField(leaf.Path) && leaf.Kind != lkPointer;
      if (!credential && !IsListedByDefault(leaf)) continue;
      while (next < change.leaves.size() && (change.leaves[next].record < record ||
                                             (change.leaves[next].record == record &&
                                              change.leaves[next].leaf->Offset < leaf.Offset))) {
        ++next;
      }
      const bool reported = next < change.leaves.size() && change.leaves[next].record == record &&
                            change.leaves[next].leaf == &leaf;
      if (reported) continue;
      const std::string name = std::to_string(record) + "." + leaf.Path;
      if (!both) return name + " of a record on one side only is not reported";
      const auto begin = static_cast<std::ptrdiff_t>(base + static_cast<std::size_t>(leaf.Offset));
      const bool same_bytes = std::equal(before.begin() + begin, before.begin() + begin + leaf.Size,
                                         after.begin() + begin);
      if (same_bytes) continue;
      if (credential) return name + ", a changed secret, is not reported";
      if (FormatLeafValue(before, static_cast<std::int64_t>(base), leaf) !=
          FormatLeafValue(after, static_cast<std::int64_t>(base), leaf)) {
        return name + " changed its value text and is not reported";
      }
    }
  }

  std::uint64_t hidden = 0;
  for (std::size_t p = 0; p < end; ++p) hidden += changed[p] && !covered[p];
  if (hidden != change.hidden) {
    return "HiddenBytesChanged=" + std::to_string(change.hidden) + ", but " +
           std::to_string(hidden) + " changed bytes lie outside the reported leaves";
  }
  return "";
}

}  // namespace corvane::testing
