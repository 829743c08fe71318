#include "state/block_preparation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "layout/leaf_fields.h"
#include "layout/load_catalog.h"
#include "state/block_lines.h"

namespace corvane {

namespace {

// Blocks handed over at a time: a few hundred microseconds of a worker's
// work, so that waiting and waking are rare and the plan starts soon.
constexpr std::size_t kBatch = 64;
// Below this many blocks a worker would cost more than it saves.
constexpr std::size_t kFewestForWorkers = 4 * kBatch;
// Two workers keep ahead of the plan's own work on a block.
constexpr unsigned kMostWorkers = 2;

// The catalog row and layout a set-record block names; null when the name
// itself is refused (the block's command then says why).
const TRecordType* SetRecordLayout(const TRecordCatalog& catalog, const StateBlock& block,
                                   std::string& file) {
  try {
    const TDataFile row = RequireDataFile(block.arguments[0]);
    file = row.FileName;
    return &RecordTypeOf(catalog, row);
  } catch (const ToolError&) {
    return nullptr;
  }
}

}  // namespace

// One worker's own state: the preparation of blocks one after another.
class BlockPreparer {
 public:
  BlockPreparer(const TRecordCatalog& catalog, const std::string& root)
      : catalog_(catalog), root_relative_(root) {}

  void Prepare(const StateBlock& block, PreparedBlock& out) {
    out.lines.clear();
    out.absent.clear();
    out.parse_refusal = nullptr;
    out.failure = nullptr;
    if (block.command != "set-record") return;
    try {
      SplitBlockLines(block, out.lines);
      FindAbsent(block, out.lines, out.absent);
      root_relative_.Resolve(block, out.lines);
    } catch (...) {
      out.failure = std::current_exception();
      return;
    }
    if (!out.absent.empty()) return;
    try {
      ParseRequestSections(out.lines, out.sections);
    } catch (...) {
      out.parse_refusal = std::current_exception();
    }
  }

 private:
  // Appends the Match and Fields entries of the block, whose lines are
  // `lines`, that name a field the layout lacks, in line order.
  void FindAbsent(const StateBlock& block, const std::vector<RequestLine>& lines,
                  std::vector<SkippedField>& absent) {
    // The layout depends on the block's file name alone; blocks mostly name
    // the file of the block before.
    if (!last_name_ || *last_name_ != block.arguments[0]) {
      last_name_ = block.arguments[0];
      last_type_ = SetRecordLayout(catalog_, block, last_file_);
    }
    const TRecordType* type = last_type_;
    if (type == nullptr) return;
    LeafPaths& known = paths_.try_emplace(type, *type).first->second;
    bool in_fields = false;  // of the Match or Fields section
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const RequestLine& line = lines[k];
      if (line.kind == RequestLine::Kind::kSection) {
        in_fields = line.IsSection("match") || line.IsSection("fields");
      }
      const bool named = in_fields && line.kind == RequestLine::Kind::kEntry && !line.name.empty();
      if (named && known.Find(line.name) == type->Leaves.size()) {
        absent.push_back(
            {block.line + 1 + k, last_file_, std::string(line.name), std::string(line.value)});
      }
    }
  }

  const TRecordCatalog& catalog_;
  RootRelativeValues root_relative_;
  std::map<const TRecordType*, LeafPaths> paths_;  // of each layout met
  std::optional<std::string> last_name_;           // of the last set-record block
  const TRecordType* last_type_ = nullptr;         // its layout
  std::string last_file_;                          // its catalog name
};

BlockPreparation::BlockPreparation(const std::vector<StateBlock>& blocks,
                                   const TRecordCatalog& catalog, const std::string& root,
                                   std::optional<std::size_t> workers)
    : blocks_(blocks), batches_((blocks.size() + kBatch - 1) / kBatch) {
  // Every layout a worker reads is made here, once, before any worker runs.
  const std::string* last = nullptr;
  std::string file;
  for (const StateBlock& block : blocks) {
    if (block.command != "set-record" || (last != nullptr && *last == block.arguments[0])) continue;
    last = &block.arguments[0];
    SetRecordLayout(catalog, block, file);
  }
  const unsigned processors = std::thread::hardware_concurrency();
  const std::size_t count = workers ? *workers
                            : processors < 2 || blocks.size() < kFewestForWorkers
                                ? 0
                                : std::min(kMostWorkers, processors - 1);
  for (std::size_t w = 0; w < std::max<std::size_t>(count, 1); ++w) {
    preparers_.push_back(std::make_unique<BlockPreparer>(catalog, root));
  }
  if (count > 0) StartWorkers(count);
}

BlockPreparation::~BlockPreparation() { StopWorkers(); }

void BlockPreparation::StartWorkers(std::size_t count) {
  // Two slots a worker: it fills one while the plan reads the other.
  worker_count_ = count;
  slots_.resize(2 * count);
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    slots_[s].batch = s;
    slots_[s].blocks.resize(kBatch);
  }
  try {
    for (std::size_t w = 0; w < count; ++w) workers_.emplace_back([this, w] { Work(w); });
  } catch (const std::system_error&) {
    // Each worker has its own batches: without all of them none runs, and
    // Take prepares every block itself.
    StopWorkers();
    workers_.clear();
    stop_ = false;
  }
}

void BlockPreparation::StopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void BlockPreparation::Work(std::size_t worker) {
  BlockPreparer& preparer = *preparers_[worker];
  for (std::size_t batch = worker; batch < batches_; batch += worker_count_) {
    Slot& slot = slots_[batch % slots_.size()];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || (slot.batch == batch && !slot.ready); });
      if (stop_) return;
    }
    const std::size_t first = batch * kBatch;
    const std::size_t end = std::min(first + kBatch, blocks_.size());
    for (std::size_t k = first; k < end; ++k) {
      if (stop_) return;
      preparer.Prepare(blocks_[k], slot.blocks[k - first]);
    }
    {
      const std::lock_guard lock(mutex_);
      slot.ready = true;
    }
    changed_.notify_all();
  }
}

BlockPreparation::Slot& BlockPreparation::WaitFor(std::size_t batch,
                                                  std::unique_lock<std::mutex>& lock) {
  Slot& slot = slots_[batch % slots_.size()];
  changed_.wait(lock, [&] { return slot.batch == batch && slot.ready; });
  return slot;
}

void BlockPreparation::Release(std::size_t batch) {
  Slot& slot = slots_[batch % slots_.size()];
  slot.batch = batch + slots_.size();
  slot.ready = false;
  // At once: the plan may wait next for the very batch this slot takes.
  changed_.notify_all();
}

PreparedBlock& BlockPreparation::Take(std::size_t k) {
  PreparedBlock* prepared = &own_;
  if (workers_.empty()) {
    preparers_.front()->Prepare(blocks_[k], own_);
  } else {
    const std::size_t batch = k / kBatch;
    if (!taken_any_ || batch != taken_) {
      std::unique_lock lock(mutex_);
      // A batch the plan passes over (no set-record block in it) is waited
      // for too: its slot is handed on only once its worker is done with it.
      for (std::size_t b = taken_any_ ? taken_ : 0; b < batch; ++b) {
        WaitFor(b, lock);
        Release(b);
      }
      WaitFor(batch, lock);
      lock.unlock();
      taken_ = batch;
      taken_any_ = true;
    }
    prepared = &slots_[batch % slots_.size()].blocks[k % kBatch];
  }
  if (prepared->failure) std::rethrow_exception(prepared->failure);
  return *prepared;
}

}  // namespace corvane
