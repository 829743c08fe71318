#include "state/state_plan.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "change/record_change.h"
#include "commands/run_command.h"
#include "hash/sha256_background.h"
#include "install/installation.h"
#include "layout/leaf_fields.h"
#include "layout/leaf_value.h"
#include "layout/load_catalog.h"
#include "layout/record_edit.h"
#include "layout/reference_layouts.h"
#include "layout/request_edit.h"
#include "platform/ascii.h"
#include "platform/disk.h"
#include "platform/file_view.h"
#include "platform/memory_advice.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "request/request_file.h"
#include "state/block_lines.h"
#include "state/block_preparation.h"
#include "state/field_setters.h"
#include "state/path_fields.h"
#include "write/report.h"
#include "write/writer_lock.h"

namespace corvane {

namespace {

// Files from this size on are hashed on a thread of their own; for a smaller
// one a thread costs more than it saves.
constexpr std::size_t kHashedInBackground = std::size_t{1} << 20;

// Keeps the write a block's command would commit, in place of the commit.
class KeptWrite : public WritePreview {
 public:
  void Show(Output&, const DatWrite& write) override { write_ = write; }
  DatWrite& Write() { return write_; }

 private:
  DatWrite write_;
};

// Discards the plan lines each block's command prints.
class NoOutput : public Output {
 public:
  void Write(std::string_view) override {}
};

std::string BlockPlace(const std::string& document_name, std::size_t line) {
  return document_name + " line " + std::to_string(line);
}

// The document line of the entry a refusal concerns (ToolError::SetEntry),
// and its key as written; none when it concerns no one entry of the block.
std::optional<std::pair<std::size_t, std::string_view>> EntryOf(const StateBlock& block,
                                                                const ToolError& error) {
  if (error.EntryKey().empty()) return std::nullopt;
  const std::vector<std::string_view> lines = block.Lines();
  bool in_section = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const RequestLine line = ReadRequestLine(lines[k]);
    if (line.kind == RequestLine::Kind::kSection) in_section = line.IsSection(error.EntrySection());
    if (in_section && line.kind == RequestLine::Kind::kEntry &&
        EqualsIgnoreAsciiCase(line.name, error.EntryKey())) {
      return std::pair{block.line + 1 + k, line.name};
    }
  }
  return std::nullopt;
}

// A block's refusal: "DOCUMENT line N: FIELD: MESSAGE" when the command's
// message concerns one entry, N that entry's line; else "DOCUMENT line N:
// MESSAGE", N the block's header line.
ToolError BlockRefusal(const std::string& document_name, const StateBlock& block,
                       const ToolError& error) {
  if (const auto entry = EntryOf(block, error)) {
    return ToolError(BlockPlace(document_name, entry->first) + ": " + DisplayText(entry->second) +
                     ": " + error.what());
  }
  return ToolError(BlockPlace(document_name, block.line) + ": " + error.what());
}

// The entries of set-record blocks that name a field the layout lacks
// (PreparedBlock::absent): missing when another reference release's layout
// of the file holds it, else unknown (a typo, which --skip-missing does not
// pass).
class MissingFields {
 public:
  // Appends a block's missing fields, in line order; keeps the first
  // unknown one.
  void Classify(const std::vector<SkippedField>& absent, std::vector<SkippedField>& missing) {
    for (const SkippedField& field : absent) {
      if (AnyReleaseHoldsField(RequireDataFile(field.file), field.field)) {
        missing.push_back(field);
      } else if (!unknown_) {
        unknown_ = field;
      }
    }
  }

  // The first field no reference release holds.
  const std::optional<SkippedField>& Unknown() const { return unknown_; }

 private:
  std::optional<SkippedField> unknown_;
};

// A field no release holds refuses the document ahead of every other
// refusal, with or without --skip-missing.
std::string UnknownMessage(const std::string& document_name, const SkippedField& field) {
  return document_name + " line " + std::to_string(field.line) + ": " + DisplayText(field.field) +
         ": Unknown field; no known release's layout of " + field.file + " holds it.";
}

std::string MissingMessage(const std::string& document_name,
                           const std::vector<SkippedField>& missing) {
  std::string text = document_name + ": the layout of this installation lacks ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += ", ";
    text += missing[i].file + " " + DisplayText(missing[i].field) + " (line " +
            std::to_string(missing[i].line) + ")";
  }
  return text + "; --skip-missing plans without them.";
}

// The lines of a block's request without those of `skipped`, the block's
// missing fields that --skip-missing leaves out.
void LeaveOut(const StateBlock& block, std::span<const SkippedField> skipped,
              std::vector<RequestLine>& lines) {
  std::vector<RequestLine> kept;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t line = block.line + 1 + k;
    if (std::none_of(skipped.begin(), skipped.end(),
                     [&](const SkippedField& field) { return field.line == line; })) {
      kept.push_back(lines[k]);
    }
  }
  lines = std::move(kept);
}

// The command line of a block, as corvane takes it, with the request named
// by `request_path`.
Arguments BlockArguments(const StateBlock& block, const std::string& root,
                         const std::string& request_path) {
  Arguments args{block.command, root};
  args.insert(args.end(), block.arguments.begin(), block.arguments.end());
  args.push_back(request_path);
  return args;
}

// The data directory as DataPath names it now; none when it cannot be
// resolved (a block that needs it then fails with the command's message).
std::optional<std::string> DataDirectoryBefore(const Bytes& config) {
  try {
    return ResolveDataDirectory(config);
  } catch (const ToolError&) {
    return std::nullopt;
  }
}

// What a set-record block changed: its write, and the record of its layout.
struct SetRecordRun {
  DatWrite write;
  const TRecordType* type = nullptr;
  std::int64_t record = 0;
  const Bytes* image = nullptr;  // the image it left, which the plan keeps
};

// The set-record blocks of a plan, run on the images the plan keeps: the
// installation loaded once (the steps every set-record run takes before it
// reads its file), then each block's request applied in place by
// set-record's own edit (EditByRequestInPlace), its records found through
// an index of that image. A file a block of another command changes is read
// anew, and indexed anew, by the next set-record block on it.
class SetRecordBlocks {
 public:
  SetRecordBlocks(const std::string& root, Bytes config, const TRecordCatalog& catalog)
      : root_(root),
        velkor_(platform::JoinPath(root, "velkor.dat")),
        config_(std::move(config)),
        catalog_(catalog) {}

  // Runs the block as prepared, its request parsed already unless the plan
  // left lines out; `images` holds the images earlier blocks changed and
  // receives this one's. Returns the write, `current` left empty when the
  // file had been changed before, and the record changed.
  SetRecordRun Run(const StateBlock& block, const PreparedBlock& request, bool parsed,
                   std::map<std::string, Bytes>& images) {
    DatWrite write;
    if (!last_ || last_->name != block.arguments[0]) write.current = Open(block, images);
    const TResolvedDat& dat = last_->dat;
    Bytes& image = last_->image->second;
    write.target = dat.Path;
    write.record_size = dat.Type->Size;
    if (parsed && request.parse_refusal) std::rethrow_exception(request.parse_refusal);
    const RecordEdit edit =
        parsed ? EditParsedRequestInPlace(dat, image, request.sections, last_->index->second)
               : EditByRequestInPlace(dat, image, request.lines, last_->index->second, sections_);
    const SetRecordRun run{std::move(write), dat.Type, edit.index, &image};
    // A block on velkor.dat may move the data directory the next one reads.
    if (dat.Row.MainConfig) last_.reset();
    return run;
  }

  // The file was changed by a block of another command.
  void Forget(const std::string& target) {
    last_.reset();
    indexes_.erase(target);
  }

 private:
  // The file a block names, resolved, with its image and index: blocks
  // mostly name the file of the block before.
  struct OpenFile {
    std::string name;  // as the block names it
    TResolvedDat dat;
    std::map<std::string, Bytes>::iterator image;
    std::map<std::string, RecordIndex>::iterator index;
  };

  // Resolves the file the block names (ResolveDat, as set-record does),
  // reads it unless an earlier block left its image, and indexes it; the
  // bytes read, empty when it was not read.
  Bytes Open(const StateBlock& block, std::map<std::string, Bytes>& images) {
    last_.reset();
    const auto config = images.find(velkor_);
    TResolvedDat dat = ResolveDat(root_, block.arguments[0], catalog_,
                                  config == images.end() ? config_ : config->second);
    Bytes current;
    auto image = images.find(dat.Path);
    if (image == images.end()) {
      current = ReadDataImage(dat, config_);
      Bytes edited;
      platform::ReserveAdvised(edited, current.size());
      edited.assign(current.begin(), current.end());
      image = images.emplace(dat.Path, std::move(edited)).first;
    }
    auto index = indexes_.find(dat.Path);
    if (index == indexes_.end()) index = indexes_.emplace(dat.Path, *dat.Type).first;
    last_ = OpenFile{block.arguments[0], std::move(dat), image, index};
    return current;
  }

  std::string root_;
  std::string velkor_;  // where a block of another command leaves velkor.dat
  Bytes config_;
  const TRecordCatalog& catalog_;
  std::map<std::string, RecordIndex> indexes_;
  std::optional<OpenFile> last_;  // the last block's file, until a change may move it
  RequestSections sections_;      // lent to the edit of each block the plan parses
};

// A record's key for its Unmanaged line; none when a key field's bytes
// cannot be read as value text (the line then names the record by index).
std::vector<KeyValue> KeyOf(const TDataFile& row, const TRecordType& type, const Bytes& image,
                            std::int64_t record) {
  try {
    return RecordKey(row, type, image, record);
  } catch (const ToolError&) {
    return {};
  }
}

// The blocks of a plan in document order, on images that each block leaves
// for the next.
class PlanBlocks {
 public:
  PlanBlocks(StatePlan& plan, const std::string& document_name, const Bytes& config,
             const TRecordCatalog& catalog)
      : plan_(plan),
        document_name_(document_name),
        set_records_(plan.root, config, catalog),
        setters_(document_name),
        root_relative_(plan.root) {
    view_.data_directory = DataDirectoryBefore(config);
  }

  // Runs one block; a refusal carries the document's name and the block's
  // line. A set-record block comes `prepared`, parsed unless the plan left
  // lines out.
  void Run(const StateBlock& block, const PreparedBlock* prepared, bool parsed) {
    DatWrite write;
    std::int64_t record = -1;
    if (block.command == "set-record") {
      SetRecordRun run;
      try {
        const platform::ScopedFileView served(view_);
        run = set_records_.Run(block, *prepared, parsed, view_.files);
      } catch (const ToolError& error) {
        throw BlockRefusal(document_name_, block, error);
      }
      setters_.CheckRecord(block, run.write.target, *run.type, run.record, *run.image);
      std::vector<bool>& selected = selected_[run.write.target];
      const auto at = static_cast<std::size_t>(run.record);
      if (at >= selected.size()) selected.resize(at + 1, false);
      selected[at] = true;
      record = run.record;
      write = std::move(run.write);
    } else {
      write = RunCommandBlock(block);
      setters_.CheckCommand(block);
      set_records_.Forget(write.target);
    }
    auto [at, first] = file_of_target_.try_emplace(write.target, plan_.files.size());
    if (first) {
      plan_.files.push_back(
          {write.target, platform::FileNameOf(write.target), std::move(write.current), {}, 0});
      HashInBackground(at->second);
    }
    plan_.block_records.push_back({block.line, at->second, record});
    PlannedFile& file = plan_.files[at->second];
    if (write.record_size != 0) file.record_size = write.record_size;
    if (block.command != "set-record") view_.files[write.target] = std::move(write.updated);
  }

  // Each file's bytes after the last block, and the digests of the bytes
  // read where the plan changes something (which the digest then shows).
  void Finish() {
    for (PlannedFile& file : plan_.files) file.after = std::move(view_.files[file.target]);
    if (plan_.Changed()) {
      for (auto& [file, hashing] : hashing_) {
        plan_.files[file].before_sha256 = hashing->Finish().FinalHex();
      }
    }
    hashing_.clear();
  }

  // The records of each file set-record blocks name that none selects.
  void FindUnmanaged() {
    for (const PlannedFile& file : plan_.files) {
      const auto selected = selected_.find(file.target);
      if (selected == selected_.end() || file.record_size == 0) continue;
      const TDataFile row = RequireDataFile(file.name);
      const TRecordType& type = RecordTypeOf(*plan_.catalog, row);
      const auto records = static_cast<std::int64_t>(file.after.size()) / file.record_size;
      for (std::int64_t r = 0; r < records; ++r) {
        const auto at = static_cast<std::size_t>(r);
        if (at >= selected->second.size() || !selected->second[at]) {
          plan_.unmanaged.push_back({file.name, r, KeyOf(row, type, file.after, r)});
        }
      }
    }
  }

 private:
  // Hashes a large file's bytes as read while the blocks run. The bytes stay
  // as they are: blocks change the image kept in view_, and the planned
  // file's vector is only moved, which keeps its buffer.
  void HashInBackground(std::size_t file) {
    const Bytes& before = plan_.files[file].before;
    if (before.size() < kHashedInBackground) return;
    hashing_.emplace(file, std::make_unique<Sha256InBackground>(Sha256Stream(), before));
  }

  // The whole command, its request served as a file named for the block.
  DatWrite RunCommandBlock(const StateBlock& block) {
    const std::string place = BlockPlace(document_name_, block.line);
    view_.files[place] = BytesOf(root_relative_.Request(block));
    KeptWrite kept;
    try {
      const platform::ScopedFileView served(view_);
      NoOutput discarded;
      RunCommand(BlockArguments(block, plan_.root, place), discarded, &kept);
    } catch (const ToolError& error) {
      throw BlockRefusal(document_name_, block, error);
    }
    view_.files.erase(place);
    return std::move(kept.Write());
  }

  StatePlan& plan_;
  const std::string& document_name_;
  platform::FileView view_;
  SetRecordBlocks set_records_;
  FieldSetters setters_;
  RootRelativeValues root_relative_;
  std::map<std::string, std::size_t> file_of_target_;
  // The records set-record blocks selected, per target: true at each one's
  // number.
  std::map<std::string, std::vector<bool>> selected_;
  // The hashing of large files' bytes as read, by index in plan.files;
  // declared last, so that its threads stop before anything else goes.
  std::map<std::size_t, std::unique_ptr<Sha256InBackground>> hashing_;
};

}  // namespace

bool StatePlan::Changed() const {
  return std::any_of(files.begin(), files.end(), [](const PlannedFile& f) { return f.Changed(); });
}

namespace {

// The blocks in document order, each offered with its lines and its missing
// fields. Which refusal stands is decided here alone: the missing fields of
// the whole document (without --skip-missing) refuse ahead of any block, so
// once a refusal stands no later block runs, yet every block is still offered
// for its missing fields, and the refusal is raised by Finish.
class PlanRuns {
 public:
  PlanRuns(StatePlan& plan, const std::string& document_name, const Bytes& config,
           const PlanOptions& options)
      : plan_(plan),
        document_name_(document_name),
        options_(options),
        blocks_(plan, document_name, config, *plan.catalog) {}

  // `prepared` is a set-record block as prepared (null for another), its
  // missing fields `missing`, already appended to plan.skipped.
  void Offer(const StateBlock& block, PreparedBlock* prepared,
             std::span<const SkippedField> missing) {
    if (refused_ || MissingRefuses()) return;
    // A block with absent fields was left unparsed: they are left out here
    // (all of them are missing ones, or the plan was refused already).
    const bool parsed = prepared != nullptr && prepared->absent.empty();
    if (!missing.empty()) LeaveOut(block, missing, prepared->lines);
    try {
      blocks_.Run(block, prepared, parsed);
    } catch (const ToolError& error) {
      refused_ = error;
    }
  }

  void Finish() {
    if (MissingRefuses()) throw ToolError(MissingMessage(document_name_, plan_.skipped));
    if (refused_) throw *refused_;
    blocks_.Finish();
    if (options_.exact) blocks_.FindUnmanaged();
  }

 private:
  bool MissingRefuses() const { return !plan_.skipped.empty() && !options_.skip_missing; }

  StatePlan& plan_;
  const std::string& document_name_;
  const PlanOptions& options_;
  PlanBlocks blocks_;
  std::optional<ToolError> refused_;
};

// The value text of a leaf; none when it cannot be formatted (the printed
// change then refuses it with the message of `list`).
std::optional<std::string> LeafText(const Bytes& image, std::int64_t base, const TLeaf& leaf) {
  try {
    return FormatLeafValue(image, base, leaf);
  } catch (const ToolError&) {
    return std::nullopt;
  }
}

// Whether a leaf's bytes are the same in two images that both hold the
// record at `base`.
bool SameLeafBytes(const Bytes& before, const Bytes& after, std::int64_t base, const TLeaf& leaf) {
  const auto at = static_cast<std::size_t>(base + leaf.Offset);
  return std::equal(before.begin() + at, before.begin() + at + leaf.Size, after.begin() + at);
}

// The warnings of the path fields whose values a changed file's records
// take anew: "FILE R.FIELD: " and PathValueWarnings' text.
std::vector<std::string> PathWarnings(const StatePlan& plan, const PlannedFile& file,
                                      platform::Disk& disk) {
  std::vector<std::string> warnings;
  const std::vector<PathField> fields = PathFieldsOf(file.name);
  if (fields.empty()) return warnings;
  const TRecordType& type = RecordTypeOf(*plan.catalog, RequireDataFile(file.name));
  // The path fields the layout has (a release may lack one), with their leaves.
  std::vector<std::pair<PathKind, TLeaf>> leaves;
  for (const PathField& field : fields) {
    if (const std::optional<TLeaf> leaf = FindLeaf(type, field.field)) {
      leaves.emplace_back(field.kind, *leaf);
    }
  }
  const auto size = static_cast<std::size_t>(type.Size);
  for (std::size_t r = 0; r < file.after.size() / size; ++r) {
    const auto base = static_cast<std::int64_t>(r * size);
    const bool old_record = r < file.before.size() / size;
    for (const auto& [kind, leaf] : leaves) {
      // Equal bytes hold an equal value; only a record whose field's bytes
      // changed is formatted.
      if (old_record && SameLeafBytes(file.before, file.after, base, leaf)) continue;
      const std::optional<std::string> value = LeafText(file.after, base, leaf);
      if (!value || value->empty() || (old_record && LeafText(file.before, base, leaf) == value)) {
        continue;
      }
      const Bytes stored = UnescapeValue(*value);
      for (const std::string& text :
           PathValueWarnings(plan.root, kind, std::string(stored.begin(), stored.end()), disk)) {
        warnings.push_back(file.name + " " + std::to_string(r) + "." + leaf.Path + ": " + text);
      }
    }
  }
  return warnings;
}

// What an apply would meet on each changed file.
void CheckApplies(StatePlan& plan, const CommitEnvironment& environment) {
  for (PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    // The images are lent to the check, which reads their sizes, and taken
    // back: a copy of each would cost more than the check.
    DatWrite write{plan.root, file.target, std::move(file.before), std::move(file.after),
                   file.record_size};
    const ApplyTarget target = CheckApplyTarget(write, environment);
    file.before = std::move(write.current);
    file.after = std::move(write.updated);
    file.apply_target = target.path;
    file.refusal = target.refusal;
    file.warnings = PathWarnings(plan, file, *environment.disk);
  }
}

}  // namespace

std::string UnmanagedRefusal(const std::string& document_name, std::size_t count) {
  return document_name + ": no block selects a record of a file the document names (" +
         std::to_string(count) +
         " in all); --exact applies only a document that selects every one.";
}

std::vector<TransactionFileChange> ChangedFiles(StatePlan& plan) {
  std::vector<TransactionFileChange> changes;
  for (PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    changes.push_back(
        {file.target, std::move(file.before), std::move(file.after), file.record_size});
  }
  return changes;
}

StatePlan PlanDocument(const std::string& root_argument, const std::string& document_name,
                       const StateDocument& document, const PlanOptions& options,
                       const CommitEnvironment& environment) {
  const OpenedInstallation installation = OpenInstallation(
      root_argument, InstallAccess::kQualifiedConfig, {.load_config = LoadCatalogConfig});
  StatePlan plan;
  plan.root = installation.root;
  plan.catalog = LoadRecordCatalog(plan.root);

  // One pass: each set-record block comes prepared (block_preparation.h),
  // its lines split once, for the scan of its missing fields and for its run.
  MissingFields missing_fields;
  PlanRuns runs(plan, document_name, installation.config, options);
  BlockPreparer preparer(*plan.catalog, plan.root);
  PreparedBlock prepared_block;  // its storage reused from block to block
  for (const StateBlock& block : document.blocks) {
    const std::size_t missing_before = plan.skipped.size();
    PreparedBlock* prepared = nullptr;
    if (block.command == "set-record") {
      preparer.Prepare(block, prepared_block);
      prepared = &prepared_block;
      missing_fields.Classify(prepared->absent, plan.skipped);
      if (missing_fields.Unknown()) {
        throw ToolError(UnknownMessage(document_name, *missing_fields.Unknown()));
      }
    }
    runs.Offer(block, prepared, std::span(plan.skipped).subspan(missing_before));
  }
  runs.Finish();
  CheckApplies(plan, environment);
  return plan;
}

}  // namespace corvane
