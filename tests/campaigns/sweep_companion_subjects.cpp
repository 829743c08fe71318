// The companion programs in the sweep: every damaged file also goes through
// corvane-preview for each write command that reads it, through the
// corvane-backups inventory, prune, log and diff where the restore check
// reads it, through corvane-layout --qualify and --diff where they read it,
// and through corvane-state's export (every DAT file) and the plan of its
// document (the files its blocks read).

#include "commands/command_table.h"
#include "sweep_parts.h"

namespace corvane::campaigns::sweep_parts {

namespace {

// A plan of one of corvane's write commands: its row in the command table
// says it writes.
bool IsWriteCommand(const SweepCommand& command) {
  if (command.program != "corvane" || command.words.empty()) return false;
  const CommandRow* row = FindCommandRow(command.words.front());
  return row != nullptr && row->writes && command.words.back() != "--apply";
}

// The files the restore check reads for the inventory: the profile's three
// and the targets of the fixture's two backup sets, and the sets themselves.
bool ReadByBackupCheck(const std::string& file) {
  return file == "velkor.dat" || file == "docs/records.112" || file == "velkor.exe" ||
         file == "data/event.dat" || file.starts_with("backups/");
}

bool ReadByQualify(const std::string& file) {
  return file == "velkor.dat" || file == "docs/records.112" || file == "velkor.exe";
}

// The files the sweep document's blocks read, and those export reads.
bool ReadByStatePlan(const std::string& file) {
  return ReadByQualify(file) || file == "data/servers.dat" || file == "data/event.dat" ||
         file == "data/archive.dat";
}
bool ReadByExport(const std::string& file) {
  return file == "velkor.dat" || file == "docs/records.112" ||
         (file.starts_with("data/") && file.ends_with(".dat"));
}

void AddBackupsCommands(std::vector<SweepCommand>& commands) {
  commands.push_back({"corvane-backups", {"ROOT"}});
  // The history: of every target and of one named, a set by its path and
  // one by its bare name against the current file.
  commands.push_back({"corvane-backups", {"ROOT", "log"}});
  commands.push_back({"corvane-backups", {"ROOT", "log", "event.dat"}});
  commands.push_back(
      {"corvane-backups",
       {"ROOT", "diff", std::string("%backups/") + SweepInstallation::kConfigBackup}});
  commands.push_back(
      {"corvane-backups", {"ROOT", "diff", SweepInstallation::kEventBackup, "current"}});
  commands.push_back({"corvane-backups", {"ROOT", "prune", "1"}});
  commands.push_back({"corvane-backups", {"ROOT", "prune", "1", "--apply"}});
}

// --diff against the intact copy both ways, with TYPE names, and the damaged
// file against itself, which never differs.
void AddDiffCommands(std::vector<SweepCommand>& commands) {
  const std::vector<int> differ{0, 1, 2};
  commands.push_back({"corvane-layout", {"--diff", "@records.112", "%docs/records.112"}, differ});
  commands.push_back({"corvane-layout",
                      {"--diff", "%docs/records.112", "@records.112", "RecEvent", "RecConfig"},
                      differ});
  commands.push_back({"corvane-layout", {"--diff", "%docs/records.112", "%docs/records.112"}});
}

// Every write command of the fixture, for the files that all of them read.
std::vector<SweepCommand> EveryPreview() {
  std::vector<SweepCommand> previews;
  for (const Words& words : std::vector<Words>{
           {"set", "ROOT", "BBSName", "Swept"},
           {"restore", "ROOT", std::string("%backups/") + SweepInstallation::kConfigBackup},
           {"restore", "ROOT", std::string("%backups/") + SweepInstallation::kEventBackup},
           {"set-config", "ROOT", "@set-config.ini"},
           {"set-server", "ROOT", "TELNET", "@set-server.ini"},
           {"disable-servers", "ROOT"},
           {"ban-event", "ROOT", "@ban-event.ini"},
           {"set-archive", "ROOT", "ZIP", "Windows", "@set-archive.ini"},
           {"set-record", "ROOT", "velkor.dat", "@set-record-velkor.dat.ini"},
           {"set-record", "ROOT", "event.dat", "@set-record-event.dat.ini"},
           {"set-record", "ROOT", "servers.dat", "@set-record-servers.dat.ini"}}) {
    previews.push_back({"corvane-preview", words});
  }
  return previews;
}

}  // namespace

void AddCompanionCommands(std::vector<Subject>& subjects) {
  for (Subject& subject : subjects) {
    std::vector<SweepCommand> previews;
    if (ReadByQualify(subject.file) && subject.file != "velkor.dat") {
      previews = EveryPreview();
    } else {
      for (const SweepCommand& command : subject.commands) {
        if (IsWriteCommand(command)) previews.push_back({"corvane-preview", command.words});
      }
    }
    subject.commands.insert(subject.commands.end(), previews.begin(), previews.end());
    if (ReadByQualify(subject.file)) {
      subject.commands.push_back({"corvane-layout", {"--qualify", "ROOT"}, {0, 1, 2}});
    }
    if (subject.file == "docs/records.112") AddDiffCommands(subject.commands);
    if (ReadByBackupCheck(subject.file)) AddBackupsCommands(subject.commands);
    if (ReadByStatePlan(subject.file)) {
      subject.commands.push_back({"corvane-state", {"ROOT", "@state.txt"}});
    }
    if (ReadByExport(subject.file))
      subject.commands.push_back({"corvane-state", {"export", "ROOT"}});
  }
}

}  // namespace corvane::campaigns::sweep_parts
