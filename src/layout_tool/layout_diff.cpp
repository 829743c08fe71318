/*
 * Compares the record types of two catalogs and prints one line per difference, then a summary.
 * PairTypes matches types by lower-case name and sorts them, and DiffPrinter takes the pairs in
 * that order, merging the sorted leaves of types that both sides declare. The printer counts what
 * it prints, and those counts give both the summary and the result. Pairs and sorted leaves hold
 * plain pointers into the catalogs, so both catalogs must stay alive and unchanged throughout.
 */
#include "layout_tool/layout_diff.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "layout/layout_lines.h"
#include "layout/leaf_fields.h"
#include "layout/record_catalog.h"
#include "layout/records_file.h"
#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// The same type in both files; either side is null when a file lacks it.
struct TypePair {
  std::string key;  // the name in lower case, the sort key
  const TRecordType* old_type = nullptr;
  const TRecordType* new_type = nullptr;
};

// One counter per kind of line, raised next to the call that prints it; a new kind of fact needs a
// counter, a place in Facts and an item in PrintSummary.
struct DiffCounts {
  std::int64_t types = 0;
  std::int64_t types_removed = 0;
  std::int64_t types_added = 0;
  std::int64_t types_resized = 0;
  std::int64_t fields_removed = 0;
  std::int64_t fields_added = 0;
  std::int64_t fields_moved = 0;
  std::int64_t fields_resized = 0;
  std::int64_t fields_kind = 0;
  std::int64_t fields_capacity = 0;
  std::int64_t fields_setrange = 0;

  // Leaves out types, which counts the pairs compared and is above zero even for equal files.
  std::int64_t Facts() const {
    return types_removed + types_added + types_resized + fields_removed + fields_added +
           fields_moved + fields_resized + fields_kind + fields_capacity + fields_setrange;
  }
};

// Keys are lower case, so lookups must fold their names first. If two declared names fold to the
// same key, the later one in DeclaredTypes order stands.
std::unordered_map<std::string, const TRecordType*> DeclaredByKey(const TRecordCatalog& catalog) {
  std::unordered_map<std::string, const TRecordType*> declared;
  for (const TRecordType* type : catalog.DeclaredTypes()) declared[AsciiLower(type->Name)] = type;
  return declared;
}

const TRecordType* Lookup(const std::unordered_map<std::string, const TRecordType*>& declared,
                          const std::string& key) {
  const auto found = declared.find(key);
  return found == declared.end() ? nullptr : found->second;
}

// Every type either file declares, or the named ones (each once), by name.
std::vector<TypePair> PairTypes(const TRecordCatalog& old_catalog,
                                const TRecordCatalog& new_catalog, const std::string& old_path,
                                const std::string& new_path,
                                const std::vector<std::string>& type_names) {
  const auto old_declared = DeclaredByKey(old_catalog);
  const auto new_declared = DeclaredByKey(new_catalog);
  std::vector<std::string> keys;
  if (type_names.empty()) {
    // Hash map order is arbitrary, which doesn't matter because the keys are sorted below.
    for (const auto& [key, type] : old_declared) keys.push_back(key);
    for (const auto& [key, type] : new_declared) {
      if (!old_declared.contains(key)) keys.push_back(key);
    }
  } else {
    std::unordered_set<std::string> seen;
    for (const std::string& name : type_names) {
      const std::string key = AsciiLower(name);
      // Throws while the list is still being built, so an unknown name stops the run before a line
      // is printed. A name that one side declares is enough, since that is an added or removed
      // type.
      if (!old_declared.contains(key) && !new_declared.contains(key)) {
        throw ToolError(old_path + " and " + new_path + " declare no type " + name + ".");
      }
      // Names that differ only in case share a key, so they give one pair and count once in the
      // summary.
      if (seen.insert(key).second) keys.push_back(key);
    }
  }
  std::sort(keys.begin(), keys.end());
  std::vector<TypePair> pairs;
  pairs.reserve(keys.size());
  for (const std::string& key : keys) {
    // At least one side is non-null, because each key came from one of the two maps or was checked
    // against them; Compare relies on this.
    pairs.push_back(TypePair{key, Lookup(old_declared, key), Lookup(new_declared, key)});
  }
  return pairs;
}

// The leaves of a type in path order without regard to case; leaves of the
// same path keep their declaration order, so the k-th pairs with the k-th.
struct SortedLeaf {
  // The key is only for ordering and matching; printed lines take the path from the leaf, in its
  // declared spelling.
  std::string key;
  const TLeaf* leaf;
};

// Paths in natural order: a run of digits compares as a number, so Res[2]
// comes before Res[10]. Equal only for equal texts.
bool PathBefore(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t end_a = i;
      std::size_t end_b = j;
      while (end_a < a.size() && digit(a[end_a])) ++end_a;
      while (end_b < b.size() && digit(b[end_b])) ++end_b;
      // With no leading zeros the longer run is the larger number, so 2 comes before 10 without a
      // conversion that could overflow. Leading zeros count as digits: 02 sorts after 9 and stays
      // different from 2.
      if (end_a - i != end_b - j) return end_a - i < end_b - j;
      const int order = a.compare(i, end_a - i, b, j, end_b - j);
      if (order != 0) return order < 0;
      i = end_a;
      j = end_b;
      continue;
    }
    // Compared unsigned, so bytes above 127 sort after ASCII whether char is signed or not.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One text has run out here, so a prefix comes first; equal texts leave 0 < 0, which is false,
  // as a strict ordering for the sort needs.
  return a.size() - i < b.size() - j;
}

std::vector<SortedLeaf> SortLeaves(const TRecordType& type) {
  std::vector<SortedLeaf> sorted;
  sorted.reserve(type.Leaves.size());
  // Points into type.Leaves, so the result is valid only while that type lives and its leaves
  // aren't reallocated.
  for (const TLeaf& leaf : type.Leaves) sorted.push_back(SortedLeaf{AsciiLower(leaf.Path), &leaf});
  // Stability keeps leaves of equal path in declaration order, on which the pairing in
  // CompareLeaves depends.
  std::stable_sort(sorted.begin(), sorted.end(), [](const SortedLeaf& a, const SortedLeaf& b) {
    return PathBefore(a.key, b.key);
  });
  return sorted;
}

std::string SetRangeText(const TLeaf& leaf) {
  return std::to_string(leaf.SetLow) + "-" + std::to_string(leaf.SetHigh);
}

// Prints and counts for one run. Call Compare for the pairs in the order wanted, then
// PrintSummary; the counts add up over the object's life.
class DiffPrinter {
 public:
  explicit DiffPrinter(Output& out) : out_(out) {}

  // A type that one side lacks gets a single line with its size, and its leaves aren't listed or
  // counted. Where both exist, the leaves are compared even if the sizes agree, since fields can
  // move inside a record of fixed size.
  void Compare(const TypePair& pair) {
    ++counts_.types;
    if (pair.new_type == nullptr) {
      TypeFact(*pair.old_type, "removed," + std::to_string(pair.old_type->Size));
      ++counts_.types_removed;
      return;
    }
    if (pair.old_type == nullptr) {
      TypeFact(*pair.new_type, "added," + std::to_string(pair.new_type->Size));
      ++counts_.types_added;
      return;
    }
    if (pair.old_type->Size != pair.new_type->Size) {
      TypeFact(*pair.new_type, "resized," + std::to_string(pair.old_type->Size) + "," +
                                   std::to_string(pair.new_type->Size));
      ++counts_.types_resized;
    }
    // Field lines carry the new file's spelling of the type name.
    CompareLeaves(pair.new_type->Name, *pair.old_type, *pair.new_type);
  }

  void PrintSummary() {
    const std::pair<const char*, std::int64_t> items[] = {
        {"types", counts_.types},
        {"types-removed", counts_.types_removed},
        {"types-added", counts_.types_added},
        {"types-resized", counts_.types_resized},
        {"fields-removed", counts_.fields_removed},
        {"fields-added", counts_.fields_added},
        {"fields-moved", counts_.fields_moved},
        {"fields-resized", counts_.fields_resized},
        {"fields-kind", counts_.fields_kind},
        {"fields-capacity", counts_.fields_capacity},
        {"fields-setrange", counts_.fields_setrange},
    };
    std::string line = "Summary=";
    for (const auto& [name, count] : items) {
      // "Summary=" has 8 characters, so a longer line already holds an item and needs the comma
      // first.
      if (line.size() > 8) line += ',';
      line += name;
      line += ' ';
      line += std::to_string(count);
    }
    out_.Line(line);
  }

  bool Differ() const { return counts_.Facts() != 0; }

 private:
  void TypeFact(const TRecordType& type, const std::string& fact) {
    out_.Line("Type." + type.Name + "=" + fact);
  }

  void FieldFact(const std::string& type_name, const TLeaf& leaf, std::string_view fact) {
    std::string line;
    // The 8 covers "Field.", the dot and the equals sign.
    line.reserve(type_name.size() + leaf.Path.size() + fact.size() + 8);
    line += "Field.";
    line += type_name;
    line += '.';
    line += leaf.Path;
    line += '=';
    line += fact;
    out_.Line(line);
  }

  void PlacedFact(const std::string& type_name, const TLeaf& leaf, const char* fact) {
    std::string text = fact;
    text += ',';
    AppendLeafPlace(text, leaf);
    FieldFact(type_name, leaf, text);
  }

  void ChangeFact(const std::string& type_name, const TLeaf& leaf, const char* fact,
                  const std::string& before, const std::string& after) {
    FieldFact(type_name, leaf, std::string(fact) + "," + before + "," + after);
  }

  // A merge of the two path-ordered leaf lists.
  void CompareLeaves(const std::string& type_name, const TRecordType& old_type,
                     const TRecordType& new_type) {
    const std::vector<SortedLeaf> before = SortLeaves(old_type);
    const std::vector<SortedLeaf> after = SortLeaves(new_type);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
      // Whichever path comes first has no partner on the other side. The end tests stand before
      // the key comparisons so that neither list is read past its end. When neither path is before
      // the other the texts are equal and the leaves pair up. With a path twice in the old type
      // and once in the new, the first two pair and the second old one is printed as removed.
      if (j == after.size() || (i < before.size() && PathBefore(before[i].key, after[j].key))) {
        PlacedFact(type_name, *before[i++].leaf, "removed");
        ++counts_.fields_removed;
      } else if (i == before.size() || PathBefore(after[j].key, before[i].key)) {
        PlacedFact(type_name, *after[j++].leaf, "added");
        ++counts_.fields_added;
      } else {
        CompareLeaf(type_name, *before[i++].leaf, *after[j++].leaf);
      }
    }
  }

  // The checks are independent, so one leaf can give several lines: String[10] becoming String[8]
  // prints resized 11,9 for the length byte and text, then capacity 10,8.
  void CompareLeaf(const std::string& type_name, const TLeaf& before, const TLeaf& after) {
    if (before.Offset != after.Offset) {
      ChangeFact(type_name, after, "moved", std::to_string(before.Offset),
                 std::to_string(after.Offset));
      ++counts_.fields_moved;
    }
    if (before.Size != after.Size) {
      ChangeFact(type_name, after, "resized", std::to_string(before.Size),
                 std::to_string(after.Size));
      ++counts_.fields_resized;
    }
    if (before.Kind != after.Kind) {
      ChangeFact(type_name, after, "kind", KindName(before.Kind), KindName(after.Kind));
      ++counts_.fields_kind;
    }
    if (before.Capacity != after.Capacity) {
      ChangeFact(type_name, after, "capacity", std::to_string(before.Capacity),
                 std::to_string(after.Capacity));
      ++counts_.fields_capacity;
    }
    if (before.SetLow != after.SetLow || before.SetHigh != after.SetHigh) {
      ChangeFact(type_name, after, "setrange", SetRangeText(before), SetRangeText(after));
      ++counts_.fields_setrange;
    }
  }

  Output& out_;
  DiffCounts counts_;
};

}  // namespace

bool DiffRecordCatalogs(const TRecordCatalog& old_catalog, const TRecordCatalog& new_catalog,
                        const std::string& old_path, const std::string& new_path,
                        const std::vector<std::string>& type_names, Output& out) {
  DiffPrinter printer(out);
  // PairTypes finishes before the first Compare, which keeps a refusal free of partial output.
  for (const TypePair& pair : PairTypes(old_catalog, new_catalog, old_path, new_path, type_names)) {
    printer.Compare(pair);
  }
  printer.PrintSummary();
  return printer.Differ();
}

bool DiffRecordsFiles(const std::string& old_path, const std::string& new_path,
                      const std::vector<std::string>& type_names, Output& out) {
  // Both files load before anything is printed. The old one goes first, so its error is the one
  // reported when neither loads.
  const auto old_catalog = LoadRecordsFile(old_path);
  const auto new_catalog = LoadRecordsFile(new_path);
  return DiffRecordCatalogs(*old_catalog, *new_catalog, old_path, new_path, type_names, out);
}

}  // namespace corvane
