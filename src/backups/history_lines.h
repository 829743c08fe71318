#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/record_type.h"
#include "platform/bytes.h"
#include "platform/output.h"

namespace corvane {

// The lines of corvane-backups log and diff
// =========================================
//
// A snapshot is named by the path restore takes for its copy, or "current"
// (history_names.h); a time is ISO 8601 UTC to the second. Texts read from
// files are shown with DisplayText.
//
//   log, one step per pair of consecutive snapshots, N counting from 1:
//     Step.N.From=<snapshot>
//     Step.N.To=<snapshot>
//     Step.N.Created=<the To snapshot's time>
//     Step.N.Target=<the target's path below ROOT>
//     Step.N.<line>        every line of the change as corvane-preview prints
//                          it (PrintRecordChange: RecordsBefore=, RecordsAfter=,
//                          Before.R.PATH=, After.R.PATH=, SecretChanged.R.PATH=,
//                          HiddenBytesChanged=, ChangedFields=)
//     Step.N.Unchanged=true   in their place when the bytes are the same
//     Step.N.Problem=<message> in their place when a value of either snapshot
//                          cannot be formatted (the message `list` gives)
//   log, a snapshot that is never read, N counting from 1:
//     Gap.N.Backup=<snapshot>
//     Gap.N.Created=<its time>
//     Gap.N=<the reason>
//   diff:
//     From=, To=, Created=, Target= as a step's header, then the change
//     exactly as corvane-preview prints it.

// A snapshot as the lines name it.
struct SnapshotLabel {
  std::string name;
  std::int64_t created_ns = 0;
};

// The two snapshots of a step or a diff and the change between them.
struct SnapshotChange {
  SnapshotLabel from;
  SnapshotLabel to;
  std::string target_text;
  const TRecordType* type = nullptr;
  const Bytes* before = nullptr;
  const Bytes* after = nullptr;
};

void PrintStep(Output& out, std::size_t n, const SnapshotChange& change);

void PrintGap(Output& out, std::size_t n, const SnapshotLabel& snapshot, const std::string& reason);

// A value that cannot be formatted ends the lines with its ToolError after
// those already handed to `out`.
void PrintDiffLines(Output& out, const SnapshotChange& change);

}  // namespace corvane
