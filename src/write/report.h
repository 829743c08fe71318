#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/output.h"
#include "write/commit.h"

namespace corvane {

// The plan/apply report that every write command ends with
// ========================================================
//
// A write command checks its arguments, qualifies the installation, reads
// the one DAT file it changes and builds the complete new bytes. Then it
// fills a DatWrite and a WriteReport and calls ReportDatWrite, which does the
// rest and prints every line of the outcome:
//
//   new digest equals current digest   Action=Unchanged
//   (with or without --apply)          the command's unchanged_lines
//                                      nothing is written
//
//   plan (no --apply)                  Action=Plan
//                                      Operation=<operation>
//                                      the command's plan_lines
//                                      Warning=<kOpenTransactionRefusal>, while
//                                      a corvane-state transaction is open
//                                      (writer_lock.h: the apply is refused)
//                                      RequiresStopped=true
//                                      nothing is written, no lock is taken,
//                                      no process is looked at; of the record
//                                      only its existence
//
//   apply                              the commit runs first (WriteDat, or
//                                      WriteDatRecords when record_size > 0);
//                                      only when it succeeded:
//                                      Action=Applied
//                                      Operation=<operation>
//                                      the command's applied_lines
//                                      Backup=<backup copy path>
//                                      <digest_key>=<SHA-256 of the new bytes>
//
// A refusal of the commit leaves ReportDatWrite as a ToolError and prints
// nothing of the applied report (no "Backup=" line either, even when the
// commit got far enough to leave a backup set).
//
// Once the commit has succeeded, `out` is marked as carrying an applied
// report (Output::BeginAppliedReport) before its first line: if standard
// output then cannot take the report, the error line says that the change
// was applied and its report lost. The files stay as the commit left them,
// and a rerun prints Action=Unchanged.
//
// Example, set-server:
//
//   WriteReport report;
//   report.operation = "set-server";
//   DatWrite write{root, servers_path, old_bytes, new_bytes};
//   ReportDatWrite(out, report, write, apply);
//
// set-archive sets digest_key to "ArchiveSHA256" and adds to plan_lines
// {"Record", "New"} when it appends the record, {"Record", "Existing"} when
// it changes one; set-record sets record_size, digest_key "DataSHA256" and
// its "Record" line in all three lists ("New" in the plan of an appended
// record).
//
// The preview seam
// ----------------
//
// corvane-preview runs the very same commands, each handing its report a
// WritePreview. A report with a preview never commits, whatever `apply`
// says: it prints the lines of Action=Unchanged or of the plan, exactly as
// above, and then gives the DatWrite to the preview, which prints what the
// write would change. corvane itself passes no preview.

// One result line: KEY=VALUE.
struct ReportLine {
  std::string key;
  std::string value;
};

// The one DAT file a command changes, before and after.
struct DatWrite {
  std::string root;    // the resolved root
  std::string target;  // full path of the DAT file
  Bytes current;       // the bytes read from the target; the change is based on them
  Bytes updated;       // the complete new contents
  // 0 for velkor.dat, servers.dat, event.dat and archive.dat (WriteDat); the
  // record size of the file's layout otherwise (WriteDatRecords).
  std::int32_t record_size = 0;
  // The target does not exist (`current` is empty): only restore writes
  // such a target, through CommitAbsentDat, which makes no backup set; the
  // applied report's Backup= line is then empty.
  bool target_absent = false;
};

// The command's own part of the report.
struct WriteReport {
  std::string operation;                    // the command word: "set", "set-server", ...
  std::vector<ReportLine> unchanged_lines;  // after Action=Unchanged
  std::vector<ReportLine> plan_lines;       // after Operation=, before RequiresStopped=true
  std::vector<ReportLine> applied_lines;    // after Operation=, before Backup=
  std::string digest_key = "ConfigSHA256";  // the last line of the applied report
};

enum class WriteOutcome { kUnchanged, kPlanned, kApplied };

// Compares, plans or commits, and prints the report as described above.
WriteOutcome ReportDatWrite(Output& out, const WriteReport& report, const DatWrite& write,
                            bool apply,
                            const CommitEnvironment& environment = SystemCommitEnvironment());

// Receives the write that a previewed report does not commit.
class WritePreview {
 public:
  virtual ~WritePreview() = default;
  // Called once the report's own lines are printed; `write` holds the bytes
  // the command inspected and the bytes it would commit.
  virtual void Show(Output& out, const DatWrite& write) = 0;
};

// What an apply of `write` would meet up to the writer lock: the file it
// would replace (the working target), and the refusal of the commit's checks
// that touch nothing (WriteDatRecords' record bound for a record write, then
// CheckWorkingTarget) or, when they pass, the lock's refusal of an open
// transaction (only the record's existence is looked at; the lock is not
// taken), or none. When a
// refusal comes before the working target is known (the record bound, a
// directory that cannot be resolved), the path is the target as the command
// named it.
struct ApplyTarget {
  std::string path;
  std::optional<std::string> refusal;
};

ApplyTarget CheckApplyTarget(const DatWrite& write,
                             const CommitEnvironment& environment = SystemCommitEnvironment());

// The report of a command that can be previewed: without a preview (null)
// the report above with the system's commit environment; with one, the
// report of a plan followed by the preview, and never a commit.
WriteOutcome ReportDatWrite(Output& out, const WriteReport& report, const DatWrite& write,
                            bool apply, WritePreview* preview);

}  // namespace corvane
