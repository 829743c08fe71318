#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "layout/record_catalog.h"
#include "layout/request_edit.h"
#include "request/request_file.h"
#include "state/state_document.h"
#include "state/state_plan.h"

namespace corvane {

// Set-record blocks prepared ahead of the plan
// ============================================
//
// Much of what the plan does for a set-record block does not depend on the
// blocks before it: the request's lines split (SplitBlockLines), the entries
// found whose field the installation's layout lacks, the ROOT-relative
// values resolved, and the request parsed into its sections
// (ParseRequestSections). BlockPreparation does that on worker threads, a
// batch of blocks at a time, while the plan runs the blocks before them, in
// document order, on its own thread; Take hands the plan each block in turn.
//
// The plan comes out as if each step ran on its own thread:
//
//  - a worker only reads the document's text and the layouts of the files
//    set-record blocks name, whose leaves the constructor makes
//    (RecordTypeOf) on the plan's thread before any worker starts;
//  - whether another release's layout holds a field this one lacks is asked
//    by the plan itself (it reads the reference layouts, which other
//    blocks' commands read too);
//  - whatever a step refuses is kept with the block and raised by the plan
//    where that step would have raised it: the parse's refusal after the
//    file was resolved and read, any other failure (memory, say) by Take.
//
// A document of few blocks is prepared on the plan's thread, by Take, as is
// every document on a machine of one processor or when no thread can be
// started.

struct PreparedBlock {
  // The request's lines (none for a block of another command), their
  // ROOT-relative values resolved.
  std::vector<RequestLine> lines;
  // The Match and Fields entries whose field the installation's layout of
  // the block's file lacks, in line order, with their values as written.
  std::vector<SkippedField> absent;
  // The request parsed from `lines`, only when no field is absent (the plan
  // then leaves the missing ones out and parses the rest itself)...
  RequestSections sections;
  // ...or the parse's refusal in their place.
  std::exception_ptr parse_refusal;
  // A failure before the parse, which Take raises.
  std::exception_ptr failure;
};

class BlockPreparer;

class BlockPreparation {
 public:
  // `blocks`, `catalog` and `root` must outlive this object. `workers`, for
  // the tests: that many worker threads whatever the document's size (0: the
  // plan's thread prepares every block); by default as many as the machine
  // and the document's size call for.
  BlockPreparation(const std::vector<StateBlock>& blocks, const TRecordCatalog& catalog,
                   const std::string& root, std::optional<std::size_t> workers = std::nullopt);
  // Stops the workers and waits for them.
  ~BlockPreparation();
  BlockPreparation(const BlockPreparation&) = delete;
  BlockPreparation& operator=(const BlockPreparation&) = delete;

  // blocks[k] prepared, k growing from call to call; valid until the next
  // call.
  PreparedBlock& Take(std::size_t k);

 private:
  // A batch's blocks, prepared by one worker and then read by the plan.
  struct Slot {
    std::size_t batch = 0;  // the batch it holds, or is to hold next
    bool ready = false;
    std::vector<PreparedBlock> blocks;
  };

  void StartWorkers(std::size_t count);
  void StopWorkers();
  void Work(std::size_t worker);
  // Waits until `batch` is prepared; the caller holds `lock`.
  Slot& WaitFor(std::size_t batch, std::unique_lock<std::mutex>& lock);
  // Hands the slot of `batch`, which the plan is done with, to the batch
  // that comes next in it, and wakes its worker; the caller holds the lock.
  void Release(std::size_t batch);

  const std::vector<StateBlock>& blocks_;
  std::size_t batches_ = 0;
  std::size_t worker_count_ = 0;                           // set before the first worker starts
  std::vector<std::unique_ptr<BlockPreparer>> preparers_;  // one per worker; or the plan's
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  std::size_t taken_ = 0;  // the batch the plan reads, once taken_any_
  bool taken_any_ = false;
  PreparedBlock own_;  // what Take prepares itself without workers
  std::vector<std::thread> workers_;
};

}  // namespace corvane
