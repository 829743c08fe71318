// The layout diff of corvane-layout --diff on two records files the input
// holds (OLD, a NUL byte, NEW, and optionally a NUL byte and TYPE names, one
// a line; without a NUL byte NEW is OLD). Whatever the files declare:
//
//  - a file against itself prints no fact, a Summary of zeros but the number
//    of types, and reports no difference;
//  - OLD against NEW is NEW against OLD mirrored: every "added" fact is a
//    "removed" one with the same place, every "OLD,NEW" change swaps its two
//    values (keys compared without letter case, as names are matched);
//  - the facts are those of a model that compares the two files' types and
//    leaves by lower-case name (types whose paths repeat are left to the
//    properties above);
//  - the Summary counts exactly the fact lines of each kind, the facts come
//    in type order, and the result says "differ" exactly when there is one;
//  - with TYPE names the diff is refused exactly when a name is declared in
//    neither file, and otherwise prints exactly the full diff's facts of
//    those types;
//  - nothing but ToolError is ever thrown.
//
// Both files load as records_text.h loads them; an input whose files do
// not load is not a diff.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "layout/layout_lines.h"
#include "layout/leaf_fields.h"
#include "layout/record_catalog.h"
#include "layout_tool/layout_diff.h"
#include "platform/ascii.h"
#include "platform/output.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"
#include "records_text.h"

using namespace corvane;
using corvane::fuzz::Fail;
using corvane::fuzz::Require;
using corvane::fuzz::Shown;

namespace {

const char* const kCountNames[] = {
    "types",          "types-removed",   "types-added",     "types-resized",
    "fields-removed", "fields-added",    "fields-moved",    "fields-resized",
    "fields-kind",    "fields-capacity", "fields-setrange",
};

struct Diff {
  bool refused = false;
  std::string refusal;
  bool differ = false;
  std::vector<std::string> facts;  // the Type. and Field. lines
  std::map<std::string, long long> counts;
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) Fail("output without CR LF at its end: " + Shown(text));
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::map<std::string, long long> ParseSummary(const std::string& line) {
  Require(line.starts_with("Summary="), "last line is not the Summary: " + Shown(line));
  std::map<std::string, long long> counts;
  std::size_t start = 8;
  for (const char* name : kCountNames) {
    const std::size_t comma = std::min(line.find(',', start), line.size());
    const std::string item = line.substr(start, comma - start);
    const std::string prefix = std::string(name) + " ";
    Require(item.starts_with(prefix) && item.size() > prefix.size() &&
                item.find_first_not_of("0123456789", prefix.size()) == std::string::npos,
            "Summary item \"" + Shown(item) + "\" where " + name + " belongs");
    counts[name] = std::stoll(item.substr(prefix.size()));
    start = comma + 1;
  }
  Require(start == line.size() + 1, "Summary with more items: " + Shown(line));
  return counts;
}

Diff RunDiff(const TRecordCatalog& before, const TRecordCatalog& after,
             const std::vector<std::string>& names) {
  Diff diff;
  StringOutput out;
  try {
    diff.differ = DiffRecordCatalogs(before, after, "OLD", "NEW", names, out);
  } catch (const ToolError& error) {
    Require(out.Text().empty(), "a refused diff printed " + Shown(out.Text()));
    diff.refused = true;
    diff.refusal = error.what();
    return diff;
  } catch (const std::exception& error) {
    Fail(std::string("diff threw something other than ToolError: ") + error.what());
  }
  std::vector<std::string> lines = LinesOf(out.Text());
  Require(!lines.empty(), "a diff without its Summary");
  diff.counts = ParseSummary(lines.back());
  lines.pop_back();
  diff.facts = std::move(lines);
  return diff;
}

// "Type.T" or "Field.T.PATH" in lower case, and the fact after "=".
struct Fact {
  std::string key;
  std::string type;  // T in lower case
  std::string verb;  // removed, added, resized, moved, kind, capacity, setrange
  std::vector<std::string> values;
};

Fact ParseFact(const std::string& line) {
  Fact fact;
  const std::size_t equals = line.find('=');
  Require(equals != std::string::npos, "fact line without \"=\": " + Shown(line));
  fact.key = AsciiLower(line.substr(0, equals));
  const bool type_fact = fact.key.starts_with("type.");
  Require(type_fact || fact.key.starts_with("field."), "line of no known form: " + Shown(line));
  const std::size_t name_at = type_fact ? 5 : 6;
  // A type name holds no dot; a field's path follows the type's.
  fact.type = fact.key.substr(name_at, fact.key.find('.', name_at) - name_at);
  std::string rest = line.substr(equals + 1);
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = rest.find(',', start);
    fact.values.push_back(rest.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  fact.verb = fact.values.front();
  fact.values.erase(fact.values.begin());
  return fact;
}

// The fact as the diff the other way round prints it.
std::string Mirrored(const std::string& line) {
  Fact fact = ParseFact(line);
  std::string verb = fact.verb;
  if (verb == "added") {
    verb = "removed";
  } else if (verb == "removed") {
    verb = "added";
  } else {
    Require(fact.values.size() == 2, "a change without two values: " + Shown(line));
    std::swap(fact.values[0], fact.values[1]);
  }
  std::string text = fact.key + "=" + verb;
  for (const std::string& value : fact.values) text += "," + value;
  return text;
}

std::string KeyLowered(const std::string& line) {
  const std::size_t equals = line.find('=');
  return AsciiLower(line.substr(0, equals)) + line.substr(equals);
}

// The Summary's item that counts a fact.
std::string CountName(const Fact& fact) {
  const bool type_fact = fact.key.starts_with("type.");
  static const std::set<std::string> kTypeVerbs{"removed", "added", "resized"};
  static const std::set<std::string> kFieldVerbs{"removed", "added",    "moved",   "resized",
                                                 "kind",    "capacity", "setrange"};
  Require((type_fact ? kTypeVerbs : kFieldVerbs).contains(fact.verb),
          "unknown fact \"" + fact.verb + "\" of " + Shown(fact.key));
  return std::string(type_fact ? "types-" : "fields-") + fact.verb;
}

void CheckCounts(const Diff& diff, std::size_t types) {
  std::map<std::string, long long> counted;
  for (const char* name : kCountNames) counted[name] = 0;
  counted["types"] = static_cast<long long>(types);
  std::string last_type;
  for (const std::string& line : diff.facts) {
    const Fact fact = ParseFact(line);
    ++counted[CountName(fact)];
    Require(last_type <= fact.type, "fact of type " + fact.type + " after type " + last_type);
    last_type = fact.type;
  }
  for (const auto& [name, count] : counted) {
    Require(diff.counts.at(name) == count, "Summary says " + name + " " +
                                               std::to_string(diff.counts.at(name)) +
                                               ", the lines " + std::to_string(count));
  }
  Require(diff.differ == !diff.facts.empty(), "the result does not say whether facts were printed");
}

std::set<std::string> DeclaredKeys(const TRecordCatalog& catalog) {
  std::set<std::string> keys;
  for (const TRecordType* type : catalog.DeclaredTypes()) keys.insert(AsciiLower(type->Name));
  return keys;
}

std::multiset<std::string> Lowered(const std::vector<std::string>& lines, bool mirror) {
  std::multiset<std::string> set;
  for (const std::string& line : lines) set.insert(mirror ? Mirrored(line) : KeyLowered(line));
  return set;
}

void CheckSelf(const TRecordCatalog& catalog, const char* which) {
  const Diff diff = RunDiff(catalog, catalog, {});
  Require(!diff.refused, std::string(which) + " against itself refused: " + diff.refusal);
  if (!diff.facts.empty()) Fail(std::string(which) + " against itself: " + Shown(diff.facts[0]));
  CheckCounts(diff, DeclaredKeys(catalog).size());
}

// Each declared type by lower-case name; null for a name declared twice.
std::map<std::string, const TRecordType*> TypesByKey(const TRecordCatalog& catalog) {
  std::map<std::string, const TRecordType*> types;
  for (const TRecordType* type : catalog.DeclaredTypes()) {
    const auto [at, fresh] = types.emplace(AsciiLower(type->Name), type);
    if (!fresh) at->second = nullptr;
  }
  return types;
}

// Each leaf by lower-case path; nullopt when a path repeats.
std::optional<std::map<std::string, const TLeaf*>> LeavesByKey(const TRecordType& type) {
  std::map<std::string, const TLeaf*> leaves;
  for (const TLeaf& leaf : type.Leaves) {
    if (!leaves.emplace(AsciiLower(leaf.Path), &leaf).second) return std::nullopt;
  }
  return leaves;
}

void ModelLeaves(const std::string& key, const TRecordType& before, const TRecordType& after,
                 std::multiset<std::string>& lines, std::set<std::string>& fields_skipped) {
  const auto old_leaves = LeavesByKey(before);
  const auto new_leaves = LeavesByKey(after);
  if (!old_leaves || !new_leaves) {
    fields_skipped.insert(key);
    return;
  }
  const auto fact = [&](const std::string& path, const std::string& text) {
    lines.insert("field." + key + "." + path + "=" + text);
  };
  for (const auto& [path, leaf] : *old_leaves) {
    if (!new_leaves->contains(path)) fact(path, "removed," + LeafPlaceText(*leaf));
  }
  for (const auto& entry : *new_leaves) {
    const std::string& path = entry.first;
    const TLeaf* leaf = entry.second;
    const auto found = old_leaves->find(path);
    if (found == old_leaves->end()) {
      fact(path, "added," + LeafPlaceText(*leaf));
      continue;
    }
    const TLeaf& o = *found->second;
    const TLeaf& n = *leaf;
    const auto change = [&](const char* verb, const std::string& a, const std::string& b) {
      if (a != b) fact(path, std::string(verb) + "," + a + "," + b);
    };
    change("moved", std::to_string(o.Offset), std::to_string(n.Offset));
    change("resized", std::to_string(o.Size), std::to_string(n.Size));
    change("kind", KindName(o.Kind), KindName(n.Kind));
    change("capacity", std::to_string(o.Capacity), std::to_string(n.Capacity));
    change("setrange", std::to_string(o.SetLow) + "-" + std::to_string(o.SetHigh),
           std::to_string(n.SetLow) + "-" + std::to_string(n.SetHigh));
  }
}

// The facts of OLD against NEW by the model, keys in lower case; the types
// it leaves out in `skipped`, those whose fields it leaves out in
// `fields_skipped`.
std::multiset<std::string> ModelFacts(const TRecordCatalog& before, const TRecordCatalog& after,
                                      std::set<std::string>& skipped,
                                      std::set<std::string>& fields_skipped) {
  const auto old_types = TypesByKey(before);
  const auto new_types = TypesByKey(after);
  std::multiset<std::string> lines;
  std::set<std::string> keys;
  for (const auto& [key, type] : old_types) keys.insert(key);
  for (const auto& [key, type] : new_types) keys.insert(key);
  for (const std::string& key : keys) {
    const auto o = old_types.find(key);
    const auto n = new_types.find(key);
    if ((o != old_types.end() && o->second == nullptr) ||
        (n != new_types.end() && n->second == nullptr)) {
      skipped.insert(key);
    } else if (n == new_types.end()) {
      lines.insert("type." + key + "=removed," + std::to_string(o->second->Size));
    } else if (o == old_types.end()) {
      lines.insert("type." + key + "=added," + std::to_string(n->second->Size));
    } else {
      if (o->second->Size != n->second->Size) {
        lines.insert("type." + key + "=resized," + std::to_string(o->second->Size) + "," +
                     std::to_string(n->second->Size));
      }
      ModelLeaves(key, *o->second, *n->second, lines, fields_skipped);
    }
  }
  return lines;
}

void CheckModel(const TRecordCatalog& before, const TRecordCatalog& after, const Diff& forward) {
  std::set<std::string> skipped;
  std::set<std::string> fields_skipped;
  const std::multiset<std::string> model = ModelFacts(before, after, skipped, fields_skipped);
  std::multiset<std::string> printed;
  for (const std::string& line : forward.facts) {
    const Fact fact = ParseFact(line);
    const bool field = fact.key.starts_with("field.");
    if (skipped.contains(fact.type) || (field && fields_skipped.contains(fact.type))) continue;
    printed.insert(KeyLowered(line));
  }
  if (printed == model) return;
  for (const std::string& line : printed) {
    if (!model.contains(line)) Fail("a fact the model does not find: " + Shown(line));
  }
  for (const std::string& line : model) {
    if (!printed.contains(line)) Fail("a fact the diff does not print: " + Shown(line));
  }
  Fail("the facts differ from the model's in how often they are printed");
}

std::vector<std::string> NamesOf(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void CheckNamed(const TRecordCatalog& before, const TRecordCatalog& after, const Diff& full,
                const std::vector<std::string>& names) {
  const std::set<std::string> old_keys = DeclaredKeys(before);
  const std::set<std::string> new_keys = DeclaredKeys(after);
  std::set<std::string> chosen;
  bool undeclared = false;
  for (const std::string& name : names) {
    const std::string key = AsciiLower(name);
    undeclared = undeclared || (!old_keys.contains(key) && !new_keys.contains(key));
    chosen.insert(key);
  }
  const Diff named = RunDiff(before, after, names);
  Require(named.refused == undeclared,
          named.refused ? "named diff refused: " + named.refusal : "named diff not refused");
  if (named.refused) return;
  CheckCounts(named, chosen.size());
  std::vector<std::string> expected;
  for (const std::string& line : full.facts) {
    if (chosen.contains(ParseFact(line).type)) expected.push_back(line);
  }
  Require(named.facts == expected, "the named types' facts are not those of the full diff");
}

bool Load(std::string_view text, TRecordCatalog& catalog) {
  const platform::TextLines file =
      platform::DecodeTextLines(std::vector<std::uint8_t>(text.begin(), text.end()));
  try {
    corvane::fuzz::LoadRecordsText(file, catalog);
  } catch (const ToolError&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view old_text = input.substr(0, split);
  std::string_view new_text = old_text;
  std::string_view names_text;
  bool named = false;
  if (split != std::string_view::npos) {
    new_text = input.substr(split + 1);
    const std::size_t second = new_text.find('\0');
    if (second != std::string_view::npos) {
      names_text = new_text.substr(second + 1);
      new_text = new_text.substr(0, second);
      named = true;
    }
  }
  TRecordCatalog before(8);
  TRecordCatalog after(8);
  if (!Load(old_text, before) || !Load(new_text, after)) return 0;

  CheckSelf(before, "OLD");
  CheckSelf(after, "NEW");
  const Diff forward = RunDiff(before, after, {});
  const Diff backward = RunDiff(after, before, {});
  Require(!forward.refused && !backward.refused, "a diff of all types refused");
  std::set<std::string> all = DeclaredKeys(before);
  all.merge(DeclaredKeys(after));
  CheckCounts(forward, all.size());
  CheckCounts(backward, all.size());
  Require(Lowered(forward.facts, true) == Lowered(backward.facts, false),
          "OLD against NEW is not NEW against OLD mirrored");
  CheckModel(before, after, forward);

  std::vector<std::string> names;
  if (named) {
    names = NamesOf(names_text);
  } else {
    const auto old_types = before.DeclaredTypes();
    const auto new_types = after.DeclaredTypes();
    if (!old_types.empty()) names.push_back(old_types.back()->Name);
    if (!new_types.empty()) names.push_back(AsciiLower(new_types.front()->Name));
  }
  if (!names.empty()) CheckNamed(before, after, forward, names);
  return 0;
}
