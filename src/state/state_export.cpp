#include "state/state_export.h"

#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "install/installation.h"
#include "layout/dat_catalog.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "layout/record_list.h"
#include "layout/request_edit.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "state/path_fields.h"
#include "state/record_keys.h"
#include "state/state_document.h"

namespace corvane {

namespace {

// The data-version header at the head of velkor.dat: its length byte and
// eight characters.
constexpr std::int32_t kConfigHeaderBytes = 9;

// Whether the leaf's value text stands for every one of its stored bytes, so
// that writing the text back leaves the bytes as they are.
bool TextHoldsAllBytes(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  // Leaf offsets count from the start of the record, so `base` must be that record's position in
  // the image.
  const std::uint8_t* field = image.data() + base + leaf.Offset;
  switch (leaf.Kind) {
    case lkBoolean:
      // A byte from 2 to 255 is more than a plain false or true can carry.
      return field[0] <= 1;
    case lkString:
      // Byte 0 is the length and the characters follow it. With Size 9 and length 3, bytes 4 to 8
      // are unused and must be zero, or the text would lose them.
      for (std::int32_t i = 1 + field[0]; i < leaf.Size; ++i) {
        if (field[i] != 0) return false;
      }
      return true;
    case lkSet:
      for (std::int32_t v = 0; v < 8 * leaf.Size; ++v) {
        // Value v is bit v % 8 of byte v / 8, so 13 is bit 5 of byte 1. A bit set outside SetLow
        // to SetHigh has no member to name it.
        const bool member = (field[v / 8] >> (v % 8)) & 1;
        if (member && (v < leaf.SetLow || v > leaf.SetHigh)) return false;
      }
      return true;
    default:
      return true;
  }
}

// Leaves of other kinds, such as booleans and sets, are never used to match a record.
bool IsSelecting(const TLeaf& leaf) {
  return leaf.Kind == lkUnsigned || leaf.Kind == lkSigned || leaf.Kind == lkChar ||
         leaf.Kind == lkString;
}

struct ExportedFile {
  TResolvedDat dat;
  Bytes image;
  std::string root;            // resolved: paths inside it are written ROOT-relative
  bool without_paths = false;  // the path fields are left out
};

// Whether the export writes the leaf at all (before looking at its bytes).
bool IsWritten(const ExportedFile& file, const TLeaf& leaf) {
  if (file.dat.Row.MainConfig && leaf.Offset < kConfigHeaderBytes) return false;
  return !file.without_paths || !IsPathField(file.dat.Row.FileName, leaf.Path);
}

std::size_t RecordCount(const ExportedFile& file) {
  return file.image.size() / static_cast<std::size_t>(file.dat.Type->Size);
}

std::int64_t Base(const ExportedFile& file, std::size_t record) {
  // Widening to 64 bits before the multiplication keeps the offset right in large images.
  return static_cast<std::int64_t>(record) * file.dat.Type->Size;
}

// The selection key of every record under a set of fields.
std::vector<std::string> Keys(const ExportedFile& file, const std::vector<TLeaf>& fields) {
  std::vector<std::string> keys(RecordCount(file));
  for (std::size_t r = 0; r < keys.size(); ++r) {
    for (const TLeaf& leaf : fields) {
      keys[r] += FormatLeafValue(file.image, Base(file, r), leaf);
      // The NUL after each value keeps the fields apart: "AB","C" and "A","BC" would otherwise
      // give the same key.
      keys[r] += '\0';
    }
  }
  return keys;
}

// The keys that more than one record holds; none when every key differs.
std::unordered_set<std::string> RepeatedKeys(const std::vector<std::string>& keys) {
  std::unordered_set<std::string> seen;
  std::unordered_set<std::string> repeated;
  seen.reserve(keys.size());
  for (const std::string& key : keys) {
    // The insertion fails from the second occurrence on, so a key held by three records is still
    // listed once.
    if (!seen.insert(key).second) repeated.insert(key);
  }
  return repeated;
}

// The fields that select each record (the file's record key, else the rule
// above), with every record's key under them, the keys that select no
// single record, and whether the fields are the file's record key.
struct RecordSelection {
  std::vector<TLeaf> fields;
  std::vector<std::string> keys;
  std::unordered_set<std::string> repeated;
  bool keyed = false;
  std::optional<OwnKey> own;  // the record keyed by fields of its own
};

// The selection by the file's record key (record_keys.h), one record
// perhaps by a key of its own; none when the file has no key for its layout
// or two records hold one key.
std::optional<RecordSelection> KeyedSelection(const ExportedFile& file) {
  RecordSelection selection;
  selection.fields = RecordKeyFields(file.dat.Row, *file.dat.Type);
  if (selection.fields.empty()) return std::nullopt;
  selection.keys = Keys(file, selection.fields);
  selection.own = RecordWithItsOwnKey(file.dat.Row, *file.dat.Type, file.image);
  if (selection.own) {
    // Told apart from every key of the file's fields by its first byte.
    const auto record = static_cast<std::size_t>(selection.own->record);
    std::string own_key = "\x01";
    for (const TLeaf& leaf : selection.own->fields) {
      own_key += FormatLeafValue(file.image, Base(file, record), leaf);
      own_key += '\0';
    }
    selection.keys[record] = std::move(own_key);
  }
  if (!RepeatedKeys(selection.keys).empty()) return std::nullopt;
  selection.keyed = true;
  return selection;
}

RecordSelection SelectingFields(const ExportedFile& file, const std::vector<TLeaf>& listed) {
  const auto unique = [&](std::vector<TLeaf> fields) -> std::optional<RecordSelection> {
    std::vector<std::string> keys = Keys(file, fields);
    if (!RepeatedKeys(keys).empty()) return std::nullopt;
    return RecordSelection{std::move(fields), std::move(keys), {}};
  };
  if (auto selection = KeyedSelection(file)) return std::move(*selection);
  std::vector<TLeaf> candidates;
  for (const TLeaf& leaf : listed) {
    if (IsSelecting(leaf)) candidates.push_back(leaf);
  }
  for (const TLeaf& leaf : candidates) {
    if (auto selection = unique({leaf})) return std::move(*selection);
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      if (auto selection = unique({candidates[i], candidates[j]})) return std::move(*selection);
    }
  }
  std::vector<std::string> keys = Keys(file, candidates);
  std::unordered_set<std::string> repeated = RepeatedKeys(keys);
  return {std::move(candidates), std::move(keys), std::move(repeated)};
}

std::string JoinPaths(const std::vector<TLeaf>& leaves) {
  std::string text;
  for (const TLeaf& leaf : leaves) text += (text.empty() ? "" : ", ") + leaf.Path;
  return text;
}

void PrintFileComments(Output& out, const ExportedFile& file, const RecordSelection& selection) {
  const std::vector<TLeaf>& selecting = selection.fields;
  const TDataFile& row = file.dat.Row;
  out.Line("");
  out.Line(CommentLine(std::string(row.FileName) + ": " + std::to_string(RecordCount(file)) +
                       " records of " + row.RecordTypeName));
  std::vector<TLeaf> credentials;
  for (const TLeaf& leaf : file.dat.Type->Leaves) {
    if (leaf.Kind != lkPointer && IsCredentialField(leaf.Path)) credentials.push_back(leaf);
  }
  if (!credentials.empty()) {
    out.Line(CommentLine("credential fields left out: " + JoinPaths(credentials)));
  }
  if (row.MainConfig) {
    out.Line(CommentLine("the data-version header is the release's own and is left out"));
  }
  if (file.without_paths) {
    std::vector<TLeaf> paths;
    for (const TLeaf& leaf : file.dat.Type->Leaves) {
      if (IsPathField(row.FileName, leaf.Path)) paths.push_back(leaf);
    }
    if (!paths.empty()) out.Line(CommentLine("path fields left out: " + JoinPaths(paths)));
  }
  if (row.SingleRecord) return;
  if (selection.own) {
    out.Line(CommentLine("records are selected by " + JoinPaths(selecting) + ", record " +
                         std::to_string(selection.own->record) + " by " +
                         JoinPaths(selection.own->fields)));
  } else if (!selection.keyed && (selecting.size() != 1 || !selection.repeated.empty())) {
    out.Line(CommentLine("no field is unique in " + std::string(row.FileName) +
                         "; records are selected by " + JoinPaths(selecting)));
  } else {
    out.Line(CommentLine("records are selected by " + JoinPaths(selecting)));
  }
}

// The leaves a file's blocks may write, each with its "PATH=" made once.
struct WrittenLeaf {
  TLeaf leaf;
  std::string key;    // PATH=
  bool path = false;  // a path field, written ROOT-relative
};

std::vector<WrittenLeaf> WrittenLeaves(const ExportedFile& file, const std::vector<TLeaf>& leaves,
                                       bool all) {
  std::vector<WrittenLeaf> written;
  for (const TLeaf& leaf : leaves) {
    if (all || IsWritten(file, leaf)) {
      written.push_back({leaf, leaf.Path + "=", IsPathField(file.dat.Row.FileName, leaf.Path)});
    }
  }
  return written;
}

// The fields of a record whose value text does not stand for every stored
// byte (TextHoldsAllBytes), in field order: its block leaves them out.
std::vector<TLeaf> HiddenFields(const ExportedFile& file, std::int64_t base,
                                const std::vector<WrittenLeaf>& fields) {
  std::vector<TLeaf> hidden;
  for (const WrittenLeaf& field : fields) {
    if (!TextHoldsAllBytes(file.image, base, field.leaf)) hidden.push_back(field.leaf);
  }
  return hidden;
}

// Appends a written leaf's entry line, a path field's value in its
// ROOT-relative form; every other value is formatted into the line itself.
void AppendWrittenEntry(std::string& text, const ExportedFile& file, std::int64_t base,
                        const WrittenLeaf& field) {
  if (field.path) {
    AppendEntryLine(text, field.key,
                    RootRelativeText(file.root, FormatLeafValue(file.image, base, field.leaf)));
    return;
  }
  text += field.key;
  const std::size_t at = text.size();
  AppendLeafValue(text, file.image, base, field.leaf);
  EndEntryLine(text, at);
}

// Appends a record's block to `text`: its header (`header`, the file's, with
// its CR LF), the Match section of a file
// of several records, the Fields section without the `hidden` fields, and
// with `create` the Options that append the record where no record matches
// (Match values, then Fields, into a zero record).
void AppendRecordBlock(std::string& text, std::string_view header, const ExportedFile& file,
                       std::int64_t base, const std::vector<WrittenLeaf>& fields,
                       const std::vector<WrittenLeaf>& selecting, const std::vector<TLeaf>& hidden,
                       bool create) {
  text += header;
  if (!file.dat.Row.SingleRecord) {
    text += SectionLine("Match");
    text += "\r\n";
    for (const WrittenLeaf& field : selecting) {
      AppendWrittenEntry(text, file, base, field);
    }
  }
  text += SectionLine("Fields");
  text += "\r\n";
  std::size_t next_hidden = 0;
  for (const WrittenLeaf& field : fields) {
    if (next_hidden < hidden.size() && hidden[next_hidden].Offset == field.leaf.Offset) {
      ++next_hidden;
      continue;
    }
    AppendWrittenEntry(text, file, base, field);
  }
  if (create) {
    text += SectionLine("Options");
    text += "\r\n";
    AppendEntryLine(text, "Create=", "true");
  }
}

// One record: a comment naming its hidden fields, then its block, built in
// `text` (reused from record to record) and written at once; a record whose
// every field is hidden gets a comment instead.
void PrintRecord(Output& out, std::string_view header, const ExportedFile& file, std::size_t record,
                 const std::vector<WrittenLeaf>& fields, const std::vector<WrittenLeaf>& selecting,
                 bool create, std::string& text) {
  const std::int64_t base = Base(file, record);
  const std::vector<TLeaf> hidden = HiddenFields(file, base, fields);
  if (!hidden.empty()) {
    out.Line(CommentLine("record " + std::to_string(record) + " leaves out " + JoinPaths(hidden) +
                         ": the stored bytes hold more than the value text shows"));
  }
  if (hidden.size() == fields.size()) {
    out.Line(CommentLine("record " + std::to_string(record) + " has no field to write"));
    return;
  }
  text.clear();
  AppendRecordBlock(text, header, file, base, fields, selecting, hidden, create);
  out.Write(text);
}

void PrintFile(Output& out, const ExportedFile& file) {
  const std::vector<TLeaf> listed = ListedLeaves(*file.dat.Type, {});
  const std::size_t count = RecordCount(file);
  RecordSelection selection;
  if (!file.dat.Row.SingleRecord && count > 0) selection = SelectingFields(file, listed);
  const std::vector<TLeaf>& selecting = selection.fields;
  const std::vector<std::string>& keys = selection.keys;
  const std::unordered_set<std::string>& repeated = selection.repeated;
  PrintFileComments(out, file, selection);
  const std::vector<WrittenLeaf> fields = WrittenLeaves(file, listed, false);
  const std::vector<WrittenLeaf> selected = WrittenLeaves(file, selecting, true);
  const std::vector<WrittenLeaf> own_selected =
      selection.own ? WrittenLeaves(file, selection.own->fields, true) : selected;
  // Only a block selecting by the record's key may append it where it is
  // missing: a record the rule over the data selects (security.dat's level
  // n is record n) would be appended at the wrong place.
  const bool create = selection.keyed;
  const std::string header = BlockHeaderLine("set-record", {file.dat.Row.FileName}) + "\r\n";
  std::string text;
  for (std::size_t record = 0; record < count; ++record) {
    if (!keys.empty() && repeated.count(keys[record]) != 0) {
      out.Line(CommentLine("record " + std::to_string(record) +
                           " is left out: another record holds the same " + JoinPaths(selecting)));
      continue;
    }
    out.Line("");
    const bool own = selection.own && selection.own->record == static_cast<std::int64_t>(record);
    PrintRecord(out, header, file, record, fields, own ? own_selected : selected, create, text);
  }
}

// The default files: velkor.dat and every catalogued file without personal
// data, in catalog order.
std::vector<std::string> DefaultFiles() {
  std::vector<std::string> names;
  for (const TDataFile& row : DataFiles()) {
    if (!row.PersonalData) names.emplace_back(row.FileName);
  }
  return names;
}

// A file of personal data under another name refuses the whole export
// before a line of it is printed. Any other failure is left to the file's
// own place in the export.
void RefusePersonalDataFiles(const std::string& root, const std::vector<std::string>& names,
                             const TRecordCatalog& catalog, const Bytes& config) {
  for (const std::string& name : names) {
    std::string path;
    std::unique_ptr<platform::InputFile> file;
    try {
      const TResolvedDat dat = ResolveDat(root, name, catalog, config);
      if (dat.Row.MainConfig) continue;
      path = dat.Path;
      file = std::make_unique<platform::InputFile>(path);
    } catch (const ToolError&) {
      continue;
    }
    RefusePersonalData(*file, {ResolveDataDirectory(config), platform::DirectoryOf(path)});
  }
}

// The files named on the command line, each resolved and read before a line
// of the export is printed: a name that is repeated, unknown, or whose file
// cannot be read refuses the whole export with nothing on standard output.
std::vector<ExportedFile> ReadNamedFiles(const std::string& root,
                                         const std::vector<std::string>& names,
                                         const TRecordCatalog& catalog, const Bytes& config) {
  std::set<std::string> seen;
  for (const std::string& name : names) {
    const std::string file_name = RequireDataFile(name).FileName;
    if (!seen.insert(file_name).second) throw ToolError(file_name + " is named more than once.");
  }
  RefusePersonalDataFiles(root, names, catalog, config);
  std::vector<ExportedFile> files(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    files[i].dat = ResolveDat(root, names[i], catalog, config);
    files[i].image = ReadDataImage(files[i].dat, config);
  }
  return files;
}

void PrintHeader(Output& out, const OpenedInstallation& installation) {
  out.Line(CommentLine("corvane-state document of a " + std::string(installation.profile->Name) +
                       " installation; paths inside it are written from " +
                       std::string(kRootMarker)));
  out.Line(CommentLine("plan it with: corvane-state ROOT THIS-FILE; apply with --apply"));
}

}  // namespace

void ExportState(Output& out, const std::string& root_argument,
                 std::span<const std::string> file_names, bool without_paths) {
  const OpenedInstallation installation =
      OpenInstallation(root_argument, InstallAccess::kConfig, {.load_config = LoadCatalogConfig});
  const std::string& root = installation.root;
  const Bytes& config = installation.config;
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
  if (!file_names.empty()) {
    std::vector<ExportedFile> files = ReadNamedFiles(
        root, std::vector<std::string>(file_names.begin(), file_names.end()), *catalog, config);
    PrintHeader(out, installation);
    for (ExportedFile& file : files) {
      file.root = root;
      file.without_paths = without_paths;
      PrintFile(out, file);
    }
    return;
  }
  const std::vector<std::string> names = DefaultFiles();
  RefusePersonalDataFiles(root, names, *catalog, config);
  PrintHeader(out, installation);
  for (const std::string& name : names) {
    ExportedFile file;
    file.root = root;
    file.without_paths = without_paths;
    try {
      file.dat = ResolveDat(root, name, *catalog, config);
      if (!file.dat.Row.MainConfig && !platform::IsExistingFile(file.dat.Path)) {
        out.Line("");
        out.Line(CommentLine(std::string(file.dat.Row.FileName) + ": no such file"));
        continue;
      }
      file.image = ReadDataImage(file.dat, config);
    } catch (const ToolError& error) {
      out.Line("");
      out.Line(CommentLine(std::string(RequireDataFile(name).FileName) + ": " + error.what()));
      continue;
    }
    PrintFile(out, file);
  }
}

}  // namespace corvane
