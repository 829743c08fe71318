#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout/record_catalog.h"
#include "platform/bytes.h"
#include "state/record_keys.h"
#include "state/state_document.h"
#include "write/commit.h"
#include "write/file_transaction.h"

namespace corvane {

// The plan of a state document
// ============================
//
// PlanDocument runs the blocks of a document in document order, each through
// the write command it names, exactly as `corvane COMMAND ROOT ARGS REQUEST`
// plans it: the same argument, request, allowlist, value and selection
// checks, the same messages. Nothing is written. The installation is opened
// once before the blocks, as every write command of a DAT file opens it
// (OpenInstallation for InstallAccess::kQualifiedConfig, velkor.dat read
// with LoadCatalogConfig), and records.112 parsed once for the plan and its
// printer.
//
// Blocks of set-config, set-server, set-archive and ban-event run the whole
// command (RunCommand) while a platform::FileView serves
//
//  - the block's request text, under the name "DOCUMENT line N";
//  - every DAT file an earlier block changed, with the bytes that block left
//    (so a later block sees the earlier ones' result), at the very path the
//    command names it by;
//  - the data directory that DataPath named before the document, so that a
//    block changing DataPath never moves where the others read.
//
// Each such command ends in its plan report with a WritePreview that only
// keeps the DatWrite (the file's path, the bytes the command read, the bytes
// it would commit).
//
// Blocks of set-record, which a document holds by the thousand, run
// set-record's own steps on the images the plan keeps: the file resolved
// (ResolveDat) and read (ReadDataImage) as set-record does, then the request
// parsed from the block's lines and applied by set-record's edit on the image
// itself (EditByRequestInPlace), its records found through an index that
// selects and refuses exactly as set-record's scan. Each block's lines are
// split once (ReadRequestLine), for the scan of missing fields below and for
// the request parse, whose entries view the document's text.
//
// A refusal of any block ends the plan with that command's message,
// "DOCUMENT line N: " in front, N the block's header line.
//
// Fields that the installation's layout lacks (a document of another
// release) are gathered over every set-record block and refused in one
// message naming all of them, ahead of any block's refusal, unless
// `skip_missing`: then their entry lines are left out of the requests and
// reported as Skipped lines. (The document is read in one pass: once a
// refusal stands, no later block runs, but every block's fields are still
// looked at.)
//
// Path fields (path_fields.h): a value of the ROOT-relative form (%ROOT% or
// %ROOT%/REST) stands for the path below the planned root, in every block
// kind that takes a path field: the Match and Fields entries of set-record,
// velkor.dat's directory fields (and Python2Library, Python3Library) in
// set-config, WebRoot in set-server. The command then meets the resolved
// path, with its own rules; any other value, and the marker in any other
// field, is taken as written.
//
// What an apply would meet, for each changed file, once every block ran:
// the file it would replace and the commit's refusal (CheckApplyTarget,
// write/report.h: the record bound, the working target's checks, an open
// transaction), and a warning for each path field whose value the plan
// changes (or sets in an appended record) to a path that PathValueWarnings
// finds odd: "FILE R.FIELD: " and its text, R the record from 0, as
// Before.R and After.R count. An empty value warns of nothing.

struct PlannedFile {
  std::string target;            // full path, as the commands name it
  std::string name;              // the DAT catalog's file name
  Bytes before;                  // the bytes the first block on it read
  Bytes after;                   // the bytes the last block on it left
  std::int32_t record_size = 0;  // 0: WriteDat's four files; else the layout's record size
  // Set for a changed file only (empty, none and empty otherwise):
  std::string apply_target;            // the file the apply would replace
  std::optional<std::string> refusal;  // the commit's refusal of it; none when it would pass
  std::vector<std::string> warnings;   // "velkor.dat 0.DataPath: /x lies outside the root."
  // Sha256Hex(before) where the plan took it while it ran (a large file of
  // a changing plan); empty otherwise.
  std::string before_sha256;
  bool Changed() const { return before != after; }
};

struct SkippedField {
  std::size_t line = 0;  // the entry's document line
  std::string file;      // the DAT catalog's file name
  std::string field;     // the key as written
  std::string value;     // the value as written
};

// A record of a file that set-record blocks name which no block selects
// (with PlanOptions::exact).
struct UnmanagedRecord {
  std::string file;         // the DAT catalog's file name
  std::int64_t record = 0;  // its index, from 0, as Before.R and After.R count
  // Its record key (record_keys.h); empty for a file without one, or when a
  // key field's bytes cannot be read as value text.
  std::vector<KeyValue> key;
};

// The file and record a block changed, for telling which block set what:
// `record` is the record a set-record block selected, -1 for a block of a
// command that writes the file as a whole.
struct BlockRecord {
  std::size_t line = 0;  // the block's header line
  std::size_t file = 0;  // its index in StatePlan::files
  std::int64_t record = -1;
};

struct StatePlan {
  std::string root;  // resolved
  // records.112 of the root as the plan read it; the printer's layouts.
  std::shared_ptr<const TRecordCatalog> catalog;
  std::vector<PlannedFile> files;  // in the order of the first block on each
  std::vector<SkippedField> skipped;
  std::vector<UnmanagedRecord> unmanaged;  // in file order, then record order
  std::vector<BlockRecord> block_records;  // one per block, in document order
  bool Changed() const;
};

struct PlanOptions {
  bool skip_missing = false;
  // Gather the records of each file that set-record blocks name which no
  // set-record block selects: what the document leaves as it is.
  bool exact = false;
};

// `environment` is the one the apply would commit through; its disk answers
// the checks of what the apply would meet and of the warnings.
// The refusal of an apply with --exact while the document leaves `count`
// records as they are (StatePlan::unmanaged).
std::string UnmanagedRefusal(const std::string& document_name, std::size_t count);

// The plan's changed files as one transaction commits them, their bytes
// moved out of the plan (which then no longer tells what changed).
std::vector<TransactionFileChange> ChangedFiles(StatePlan& plan);

StatePlan PlanDocument(const std::string& root_argument, const std::string& document_name,
                       const StateDocument& document, const PlanOptions& options,
                       const CommitEnvironment& environment = SystemCommitEnvironment());

}  // namespace corvane
