#include "state/state_plan.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>

#include "change/record_change.h"
#include "cli/run_command.h"
#include "install/native_binary.h"
#include "install/profiles.h"
#include "install/root.h"
#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "layout/record_command.h"
#include "layout/record_edit.h"
#include "platform/ascii.h"
#include "platform/file_view.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "request/request_file.h"

namespace corvane {

namespace {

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

// The catalog row and layout a set-record block names; null when the name
// itself is refused (the block's command then says why).
const TRecordType* SetRecordLayout(const TRecordCatalog& catalog, const StateBlock& block,
                                   std::string& file) {
  if (block.command != "set-record") return nullptr;
  try {
    const TDataFile row = RequireDataFile(block.arguments[0]);
    file = row.FileName;
    return &RecordTypeOf(catalog, row);
  } catch (const ToolError&) {
    return nullptr;
  }
}

// The Match and Fields entries of set-record blocks that name a field the
// layout lacks, in document order.
std::vector<SkippedField> MissingFields(const std::string& root, const StateDocument& document) {
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root);
  std::vector<SkippedField> missing;
  // The paths of each layout met, compared without regard to case as
  // FindLeaf compares them.
  using Paths = std::unordered_set<std::string, IgnoreAsciiCaseHash, IgnoreAsciiCaseEqual>;
  std::map<const TRecordType*, Paths> paths;
  for (const StateBlock& block : document.blocks) {
    std::string file;
    const TRecordType* type = SetRecordLayout(*catalog, block, file);
    if (type == nullptr) continue;
    auto [known, made] = paths.try_emplace(type);
    if (made) {
      for (const TLeaf& leaf : type->Leaves) known->second.insert(leaf.Path);
    }
    std::string section;
    const std::vector<std::string_view> lines = block.Lines();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const RequestLine line = ReadRequestLine(lines[k]);
      if (line.kind == RequestLine::Kind::kSection) section = line.name;
      const bool named = line.kind == RequestLine::Kind::kEntry && !line.name.empty() &&
                         (section == "match" || section == "fields");
      if (named && !known->second.contains(std::string_view(line.name))) {
        missing.push_back({block.line + 1 + k, file, line.name});
      }
    }
  }
  return missing;
}

std::string MissingMessage(const std::string& document_name,
                           const std::vector<SkippedField>& missing) {
  std::string text = document_name + ": the layout of this installation lacks ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += ", ";
    text += missing[i].file + " " + missing[i].field + " (line " + std::to_string(missing[i].line) +
            ")";
  }
  return text + "; --skip-missing plans without them.";
}

// The lines of a block's request, as the document holds them, leaving out
// the document lines `left_out` (sorted).
std::vector<std::string_view> RequestLines(const StateBlock& block,
                                           const std::vector<std::size_t>& left_out) {
  std::vector<std::string_view> lines = block.Lines();
  if (left_out.empty()) return lines;
  std::vector<std::string_view> kept;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!std::binary_search(left_out.begin(), left_out.end(), block.line + 1 + k)) {
      kept.push_back(lines[k]);
    }
  }
  return kept;
}

std::vector<std::size_t> LinesOf(const std::vector<SkippedField>& skipped) {
  std::vector<std::size_t> lines;
  for (const SkippedField& field : skipped) lines.push_back(field.line);
  std::sort(lines.begin(), lines.end());
  return lines;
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

// The set-record blocks of a plan, run on the images the plan keeps: the
// installation loaded once (the steps every set-record run takes before it
// reads its file), then each block's request applied in place by
// set-record's own edit (EditByRequestInPlace), its records found through
// an index of that image. A file a block of another command changes is read
// anew, and indexed anew, by the next set-record block on it.
class SetRecordBlocks {
 public:
  SetRecordBlocks(const std::string& root, Bytes config)
      : root_(root), config_(std::move(config)), catalog_(LoadRecordCatalog(root)) {}

  // Runs the block; `images` holds the images earlier blocks changed and
  // receives this one's. Returns the write, `current` left empty when the
  // file had been changed before.
  DatWrite Run(const StateBlock& block, const std::vector<std::string_view>& request,
               std::map<std::string, Bytes>& images) {
    const std::string velkor = platform::JoinPath(root_, "velkor.dat");
    const auto config = images.find(velkor);
    const TResolvedDat dat = ResolveDat(root_, block.arguments[0], *catalog_,
                                        config == images.end() ? config_ : config->second);
    DatWrite write{root_, dat.Path, {}, {}, dat.Type->Size};
    auto image = images.find(dat.Path);
    if (image == images.end()) {
      write.current = ReadDataImage(dat, config_);
      image = images.emplace(dat.Path, write.current).first;
    }
    auto index = indexes_.find(dat.Path);
    if (index == indexes_.end()) index = indexes_.emplace(dat.Path, *dat.Type).first;
    EditByRequestInPlace(dat, image->second, request, index->second);
    return write;
  }

  // The file was changed by a block of another command.
  void Forget(const std::string& target) { indexes_.erase(target); }

 private:
  std::string root_;
  Bytes config_;
  std::unique_ptr<TRecordCatalog> catalog_;
  std::map<std::string, RecordIndex> indexes_;
};

}  // namespace

bool StatePlan::Changed() const {
  return std::any_of(files.begin(), files.end(), [](const PlannedFile& f) { return f.Changed(); });
}

StatePlan PlanDocument(const std::string& root_argument, const std::string& document_name,
                       const StateDocument& document, const PlanOptions& options) {
  StatePlan plan;
  plan.root = ResolveRoot(root_argument);
  const ProfileIndex index = DetectProfile(plan.root);
  QualifyNativeBinary(plan.root, Profile(index).Name);
  const Bytes config = LoadConfigImage(plan.root, index);

  std::vector<SkippedField> missing = MissingFields(plan.root, document);
  if (!missing.empty() && !options.skip_missing) {
    throw ToolError(MissingMessage(document_name, missing));
  }
  const std::vector<std::size_t> left_out = LinesOf(missing);
  plan.skipped = std::move(missing);

  platform::FileView view;
  view.data_directory = DataDirectoryBefore(config);
  SetRecordBlocks set_records(plan.root, config);
  std::map<std::string, std::size_t> file_of_target;
  for (const StateBlock& block : document.blocks) {
    const std::string place = BlockPlace(document_name, block.line);
    if (block.command != "set-record") view.files[place] = BytesOf(BlockRequest(block, left_out));
    DatWrite write;
    try {
      const platform::ScopedFileView served(view);
      if (block.command == "set-record") {
        write = set_records.Run(block, RequestLines(block, left_out), view.files);
      } else {
        KeptWrite kept;
        NoOutput discarded;
        RunCommand(BlockArguments(block, plan.root, place), discarded, &kept);
        write = std::move(kept.Write());
        set_records.Forget(write.target);
      }
    } catch (const ToolError& error) {
      throw ToolError(place + ": " + error.what());
    }
    view.files.erase(place);
    auto [at, first] = file_of_target.try_emplace(write.target, plan.files.size());
    if (first) {
      plan.files.push_back(
          {write.target, platform::FileNameOf(write.target), std::move(write.current), {}, 0});
    }
    PlannedFile& file = plan.files[at->second];
    if (write.record_size != 0) file.record_size = write.record_size;
    if (block.command != "set-record") view.files[write.target] = std::move(write.updated);
  }
  for (PlannedFile& file : plan.files) file.after = std::move(view.files[file.target]);
  return plan;
}

namespace {

// The lines naming the changed files, then each one's change.
void PrintFileChanges(Output& out, const StatePlan& plan) {
  std::size_t number = 0;
  for (const PlannedFile& file : plan.files) {
    if (file.Changed()) out.Line("File." + std::to_string(++number) + "=" + file.name);
  }
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(plan.root);
  for (const PlannedFile& file : plan.files) {
    if (!file.Changed()) continue;
    out.Line("File=" + file.name);
    PrintRecordChange(out, RecordTypeOf(*catalog, RequireDataFile(file.name)), file.before,
                      file.after);
  }
}

}  // namespace

void PrintSkipped(Output& out, const StatePlan& plan) {
  for (const SkippedField& field : plan.skipped) {
    out.Line("Skipped." + std::to_string(field.line) + "=" + field.file + " " + field.field);
  }
}

void PrintPlan(Output& out, const StatePlan& plan) {
  out.Line(plan.Changed() ? "Action=Plan" : "Action=Unchanged");
  PrintSkipped(out, plan);
  if (!plan.Changed()) return;
  PrintFileChanges(out, plan);
  out.Line("RequiresStopped=true");
}

}  // namespace corvane
