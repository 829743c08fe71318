/*
 * Turns a finished inventory into key=value lines, keeping the order its lists already have.
 * PrintInventory walks the sets once, printing each through PrintSet while it adds up the totals,
 * then hands the remaining lists to the other helpers. The totals come last.
 */
#include "backups/inventory_lines.h"

#include <string>

#include "backups/utc_time.h"
#include "platform/ascii.h"

namespace corvane {

namespace {

void PrintSet(Output& out, std::size_t index, const BackupSetEntry& set) {
  const std::string n = std::to_string(index) + ".";
  out.Line(n + "Backup=" + DisplayText(set.copy_name));
  out.Line(n + "Path=" + DisplayText(set.path));
  out.Line(n + "Target=" + DisplayText(set.target_text));
  out.Line(n + "Created=" + IsoUtcSeconds(set.created_ns));
  out.Line(n + "Bytes=" + std::to_string(set.bytes));
  out.Line(n + "Verified=" + (set.verified ? "true" : "false"));
  // `current` is only worked out for verified sets and stays false otherwise, so a failed set
  // shows its problem instead.
  if (set.verified) {
    out.Line(n + "Current=" + (set.current ? "true" : "false"));
  } else {
    out.Line(n + "Problem=" + DisplayText(set.problem));
  }
}

// Numbering restarts at 1 for each key; an empty list prints nothing.
void PrintFiles(Output& out, const char* key, const std::vector<InventoryFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    out.Line(std::string(key) + "." + std::to_string(i + 1) + "=" + DisplayText(files[i].relative));
  }
}

void PrintAbsent(Output& out, const std::vector<AbsentTarget>& absent) {
  for (std::size_t i = 0; i < absent.size(); ++i) {
    const std::string key = "Absent." + std::to_string(i + 1);
    out.Line(key + "=" + DisplayText(absent[i].relative));
    out.Line(key + ".Restore=" + DisplayText(absent[i].restore));
  }
}

}  // namespace

void PrintInventory(Output& out, const Inventory& inventory) {
  std::size_t verified = 0;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < inventory.sets.size(); ++i) {
    PrintSet(out, i + 1, inventory.sets[i]);
    verified += inventory.sets[i].verified ? 1 : 0;
    // Unverified sets count here too, sidecars do not: copies of 100 and 50 bytes, one verified,
    // end as Sets=2, Verified=1, Bytes=150.
    bytes += inventory.sets[i].bytes;
  }
  PrintAbsent(out, inventory.absent);
  PrintFiles(out, "Incomplete", inventory.incomplete);
  PrintFiles(out, "Stale", inventory.stale);
  if (inventory.open_transaction) {
    for (const std::string& line : OpenTransactionLines(*inventory.open_transaction))
      out.Line(line);
  }
  // Printed even without sets, as zeros.
  out.Line("Sets=" + std::to_string(inventory.sets.size()));
  out.Line("Verified=" + std::to_string(verified));
  out.Line("Bytes=" + std::to_string(bytes));
}

}  // namespace corvane
