/*
 * Creates the installation that the sweep damages, together with its backup sets and the request
 * files its commands name. ProbeCatalog comes first: it asks the program for the record layouts,
 * and these then go to the constructor of a full installation. The constructor writes the DAT
 * files before the backups and requests, because both are partly made from files already in place.
 * Afterwards Native turns a relative name into a real path, BaselineOf reads the intact bytes, and
 * Apply replaces a file with a damaged version.
 */
#include "sweep_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "child_process.h"
#include "expected_edits.h"
#include "hash/sha256.h"
#include "output_lines.h"
#include "support/record_bytes.h"

namespace corvane::campaigns {

namespace fs = std::filesystem;

// The names are fixed, so that command lists can refer to a backup set without asking an
// installation for it.
const char* const SweepInstallation::kConfigBackup =
    "corvane-velkor-0A1B2C3D-0000-4000-8000-000000000001.dat";
const char* const SweepInstallation::kEventBackup =
    "corvane-event-0A1B2C3D-0000-4000-8000-000000000002.dat";

namespace {

// Expects a line starting with "Field.", whose six characters are dropped.
// "Field.Port=66,4,unsigned,x" gives the path Port, offset 66, size 4 and kind unsigned; parts
// after the third are ignored. A line without "=" also ends in an exception, from the count check
// or from stoi.
SchemaLeaf ParseLeafLine(const std::string& line) {
  // Field.PATH=OFFSET,SIZE,KIND[,...]
  SchemaLeaf leaf;
  const std::size_t equals = line.find('=');
  leaf.path = line.substr(6, equals - 6);
  std::vector<std::string> parts;
  std::size_t start = equals + 1;
  while (start <= line.size()) {
    const std::size_t comma = line.find(',', start);
    parts.push_back(
        line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 3) throw std::runtime_error("unreadable schema line " + line);
  leaf.offset = std::stoi(parts[0]);
  leaf.size = std::stoi(parts[1]);
  leaf.kind = parts[2];
  return leaf;
}

}  // namespace

// Returns a pointer into leaves, or null when no leaf has this kind. It is valid only while the
// CatalogFile lives and its leaves stay unchanged.
const SchemaLeaf* CatalogFile::FirstOfKind(const std::string& kind) const {
  for (const SchemaLeaf& leaf : leaves) {
    if (leaf.kind == kind) return &leaf;
  }
  return nullptr;
}

// A string leaf's size includes its length byte, so a size of 9 leaves 8 characters and "Swept
// entry" becomes "Swept en". The size must be at least 1; at 0 the cast wraps and nothing is cut.
std::string FittingText(const std::string& text, const SchemaLeaf& leaf) {
  return text.substr(0, static_cast<std::size_t>(leaf.size - 1));
}

std::vector<CatalogFile> ProbeCatalog(const ProgramTarget& target,
                                      const std::vector<std::string>& names) {
  // The catalog is empty here because the record sizes needed to write catalog files are what this
  // function is finding out.
  const SweepInstallation installation(target, {});
  std::vector<CatalogFile> catalog;
  for (const std::string& name : names) {
    const ChildResult result =
        RunChildProcess(target.Command("corvane", {"schema", installation.ForProgram(""), name}));
    if (!result.exited || result.status != 0) {
      throw std::runtime_error("schema " + name + " failed: " + result.err);
    }
    CatalogFile file;
    file.name = name;
    for (const std::string& line : SplitLines(result.out)) {
      if (line.starts_with("RecordBytes=")) file.record_bytes = std::stoi(line.substr(12));
      if (line.starts_with("Field.")) file.leaves.push_back(ParseLeafLine(line));
    }
    catalog.push_back(file);
  }
  return catalog;
}

SweepInstallation::SweepInstallation(const ProgramTarget& target,
                                     const std::vector<CatalogFile>& catalog)
    : target_(target) {
  root_ = fs::canonical(install_.Root()).string();
  target.AdaptDataPath(install_);
  WriteCampaignDats(install_, true);
  for (const CatalogFile& file : catalog) {
    // Two zeroed records, of which only the second is filled. With 100-byte records, a number at
    // offset 10 is stored at byte 110. The 7 must agree with the [Match] value in WriteRequests,
    // which then selects this record and not the first.
    Bytes records(static_cast<std::size_t>(file.record_bytes) * 2, 0);
    const std::size_t second = static_cast<std::size_t>(file.record_bytes);
    if (const SchemaLeaf* text = file.FirstOfKind("string")) {
      testing::PutString(records, second + static_cast<std::size_t>(text->offset),
                         static_cast<std::size_t>(text->size - 1),
                         FittingText("Swept entry", *text));
    }
    if (const SchemaLeaf* number = file.FirstOfKind("unsigned")) {
      testing::PutUnsigned(records, second + static_cast<std::size_t>(number->offset),
                           static_cast<std::size_t>(number->size), 7);
    }
    install_.WriteFile("data/" + file.name, records);
  }
  // Derived from the velkor.dat just installed, with another BBSName, so that restoring it has
  // something to change.
  WriteBackup(kConfigBackup, WithConfigText(install_.ReadFile("velkor.dat"), "BBSName", "Restored"),
              "velkor.dat");
  Bytes events = install_.ReadFile("data/event.dat");
  // Relies on the managed event being the last 640-byte record. With fewer bytes the subtraction
  // would wrap.
  events.resize(events.size() - 640);  // without the managed event
  WriteBackup(kEventBackup, events, target.Windows() ? "data\\event.dat" : "data/event.dat");
  WriteRequests(catalog);
}

// Request files live in a directory of their own, so "requests/state.txt" becomes state.txt there.
// An empty name means the installation root.
std::string SweepInstallation::Native(const std::string& relative) const {
  if (relative.starts_with("requests/")) return requests_.File(relative.substr(9));
  return relative.empty() ? root_ : (fs::path(root_) / relative).string();
}

// Writes the three files of a set. The checksum is taken from the same bytes as the copy, so the
// set is consistent until a mutation damages it. The name must be bare, as it is repeated in the
// checksum line.
void SweepInstallation::WriteBackup(const std::string& name, const Bytes& copy,
                                    const std::string& target) const {
  install_.WriteFile("backups/" + name, copy);
  install_.WriteFile("backups/" + name + ".sha256",
                     BytesOf(Sha256Hex(copy) + "  " + name + "\r\n"));
  install_.WriteFile("backups/" + name + ".target", BytesOf(target + "\r\n"));
}

// Must run after the DAT files are written, because it copies the intact docs/records.112.
void SweepInstallation::WriteRequests(const std::vector<CatalogFile>& catalog) const {
  const auto request = [this](const std::string& name, const std::string& text) {
    testing::WriteFileText(requests_.File(name), text);
  };
  request("set-config.ini", "[Fields]\r\nBBSName=Swept BBS\r\nVISLogLevel=2\r\n");
  request("set-server.ini", "[Fields]\r\nPort=2323\r\nIPv4Adapter=10.0.0.1\r\n");
  request("ban-event.ini", "[Fields]\r\nActive=true\r\nShell=ban.cmd %IP%\r\n");
  request("set-archive.ini", "[Fields]\r\nDescription=Swept ZIP\r\nActive=true\r\n");
  request("set-record-velkor.dat.ini", "[Fields]\r\nBBSName=Recorded BBS\r\n");
  request("set-record-event.dat.ini",
          "[Match]\r\nName=Mail poll\r\n[Fields]\r\nShell=poll now\r\n");
  request("set-record-servers.dat.ini", "[Match]\r\nProtocol=SSH\r\n[Fields]\r\nPort=2222\r\n");
  request("set-record-archive.dat.ini",
          "[Match]\r\nExtension=7Z\r\n[Fields]\r\nDescription=Seven\r\n");
  for (const CatalogFile& file : catalog) {
    std::string text;
    if (const SchemaLeaf* number = file.FirstOfKind("unsigned")) {
      text += "[Match]\r\n" + number->path + "=7\r\n";
    }
    text += "[Fields]\r\n";
    if (const SchemaLeaf* string = file.FirstOfKind("string")) {
      // Differs from the fixture's "Swept entry" only from the seventh character on, so a string
      // leaf smaller than 8 bytes gets the text it already has.
      text += string->path + "=" + FittingText("Swept again", *string) + "\r\n";
    } else {
      // Without a string leaf the first leaf is set to 0, so the catalog file needs at least one
      // leaf.
      text += file.leaves.front().path + "=0\r\n";
    }
    text += "[Options]\r\nCreate=true\r\n";
    request("set-record-" + file.name + ".ini", text);
  }
  // A corvane-state document: the requests above pasted below their headers.
  const auto block = [this](const std::string& header, const std::string& name) {
    return header + "\r\n" + testing::ReadFileTextForTest(requests_.File(name));
  };
  // Has to follow the single requests, since block reads them back from disk; a change to one of
  // them thus reaches this document too.
  request("state.txt", "# every block command of corvane-state\r\n" +
                           block("[set-config]", "set-config.ini") +
                           block("[set-server TELNET]", "set-server.ini") +
                           block("[ban-event]", "ban-event.ini") +
                           block("[set-archive ZIP Windows]", "set-archive.ini") +
                           block("[set-record velkor.dat]", "set-record-velkor.dat.ini") +
                           block("[set-record event.dat]", "set-record-event.dat.ini") +
                           block("[set-record servers.dat]", "set-record-servers.dat.ini"));
  // The intact records file that --diff compares a damaged one with.
  testing::WriteFileBytes(requests_.File("records.112"), install_.ReadFile("docs/records.112"));
}

// Puts one mutation in place of the file. The name must not be empty, since Native would return
// the root and the whole installation would be deleted.
void SweepInstallation::Apply(const Mutation& mutation, const std::string& relative) const {
  const fs::path path = Native(relative);
  // Clears whatever an earlier mutation left, including a directory, which could not be
  // overwritten as a file. A path that does not exist is no error.
  fs::remove_all(path);
  if (mutation.remove) return;
  if (mutation.directory) {
    fs::create_directories(path);
    return;
  }
  testing::WriteFileBytes(path.string(), mutation.bytes);
}

// Reads the file as it is now, so it gives the intact bytes only before Apply has changed that
// file.
Bytes BaselineOf(const SweepInstallation& installation, const std::string& relative) {
  return testing::ReadFileBytesForTest(installation.Native(relative));
}

}  // namespace corvane::campaigns
