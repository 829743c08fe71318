/*
 * Builds the sweep's subjects for the DAT files, pairing the commands to run with damaged versions
 * of the file. Except for users.dat, the intact bytes come from BaselineOf, so the installation
 * must still be undamaged when these functions run. The mutator and Repeated then supply variants
 * for the subject's mutations. Offsets and record sizes of the main files are written out here,
 * while catalog files take theirs from the probed schema.
 */
#include "support/record_bytes.h"
#include "sweep_parts.h"

namespace corvane::campaigns::sweep_parts {

namespace {

// The commands in the loop appear without --apply only: set-server, disable-servers and
// set-archive get their applying form in the subjects for servers.dat and archive.dat. The
// PlanAndApply calls below add both forms.
std::vector<SweepCommand> ConfigReaders() {
  std::vector<SweepCommand> commands;
  for (const Words& words :
       std::vector<Words>{{"inspect", "ROOT"},
                          {"get", "ROOT", "BBSName"},
                          {"get", "ROOT", "DataPath"},
                          {"get", "ROOT", "LocalCodePage"},
                          {"get", "ROOT", "VISLogFiles"},
                          {"get", "ROOT", "VISLogCached"},
                          {"profile", "ROOT"},
                          {"check-offline", "ROOT"},
                          {"set-server", "ROOT", "TELNET", "@set-server.ini"},
                          {"disable-servers", "ROOT"},
                          {"get-archive", "ROOT", "ZIP", "Windows"},
                          {"set-archive", "ROOT", "ZIP", "Windows", "@set-archive.ini"},
                          {"schema", "ROOT", "velkor.dat"},
                          {"list", "ROOT", "velkor.dat"},
                          {"list", "ROOT", "event.dat"},
                          {"--hash", "%velkor.dat"}}) {
    commands.push_back({"corvane", words});
  }
  PlanAndApply(commands, {"set", "ROOT", "BBSName", "Swept"});
  PlanAndApply(commands,
               {"restore", "ROOT", std::string("%backups/") + SweepInstallation::kConfigBackup});
  PlanAndApply(commands, {"set-config", "ROOT", "@set-config.ini"});
  PlanAndApply(commands, {"ban-event", "ROOT", "@ban-event.ini"});
  PlanAndApply(commands, {"set-record", "ROOT", "velkor.dat", "@set-record-velkor.dat.ini"});
  return commands;
}

// The request name is built from the DAT name, so it has to match a file that
// SweepInstallation::WriteRequests creates, such as set-record-event.dat.ini.
std::vector<SweepCommand> RecordCommands(const std::string& name) {
  std::vector<SweepCommand> commands{{"corvane", {"list", "ROOT", name}},
                                     {"corvane", {"schema", "ROOT", name}}};
  PlanAndApply(commands, {"set-record", "ROOT", name, "@set-record-" + name + ".ini"});
  return commands;
}

// Cuts and extends the file around its record boundaries. For servers, with records of 384 bytes,
// the cuts leave 0, 1, 383, 384 or 385 bytes, or all but the last byte; growth adds one stray
// byte, one whole record, or goes one byte past kDatLimit. The baseline must not be empty and
// record must be at least 1, or the unsigned subtractions wrap.
void DatMutations(Mutator& mutator, const Bytes& baseline, std::size_t record,
                  std::vector<Mutation>& out) {
  mutator.Truncations(baseline, {0, 1, record - 1, record, record + 1, baseline.size() - 1}, out);
  mutator.Grown(baseline, baseline.size() + 1, out);
  mutator.Grown(baseline, baseline.size() + record, out);
  mutator.Grown(baseline, kDatLimit + 1, out);
  mutator.BitFlips(baseline, 10, 1, out);
  mutator.BitFlips(baseline, 5, 8, out);
  mutator.BitFlips(baseline, 3, 200, out);
  mutator.Randomised(baseline, 0, 3, out);
  mutator.Missing(out);
}

}  // namespace

// Takes the words by value, because the first command must keep its own copy without --apply.
// AddCompanionCommands derives previews from that form and skips the one ending in --apply.
void PlanAndApply(std::vector<SweepCommand>& commands, Words words) {
  commands.push_back({"corvane", words});
  words.push_back("--apply");
  commands.push_back({"corvane", words});
}

Mutation Repeated(const Bytes& record, std::size_t count, const std::string& label) {
  Mutation mutation{label, {}};
  mutation.bytes.reserve(record.size() * count);
  for (std::size_t i = 0; i < count; ++i) {
    mutation.bytes.insert(mutation.bytes.end(), record.begin(), record.end());
  }
  return mutation;
}

Subject ConfigSubject(const SweepInstallation& baseline, Mutator& mutator) {
  Subject subject{"velkor.dat", {}, ConfigReaders()};
  const Bytes config = BaselineOf(baseline, "velkor.dat");
  std::vector<Mutation>& out = subject.mutations;
  // The header takes bytes 0 to 8, so the cuts at 8 and 9 leave it one byte short and just
  // complete; 17 ends right before SystemPath.
  mutator.Truncations(config, {0, 1, 8, 9, 17, 100, 4096, 8191}, out);
  mutator.Grown(config, config.size() + 1, out);
  mutator.Grown(config, kDatLimit + 1, out);
  mutator.BitFlips(config, 12, 1, out);
  mutator.BitFlips(config, 6, 8, out);
  mutator.BitFlips(config, 4, 64, out);
  mutator.Randomised(config, 0, 3, out);
  mutator.Randomised(config, 9, 4, out);  // the header kept, all fields random
  mutator.Poked(config, {0}, 9, "header length byte 9", out);
  mutator.Poked(config, {8}, 'B', "marker 1.12 A4B", out);
  for (const auto& [offset, name] : std::vector<std::pair<std::size_t, std::string>>{
           {17, "SystemPath"}, {98, "DataPath"}, {989, "BBSName"}, {1051, "SysopName"}}) {
    // The offsets point at length bytes. SystemPath has 81 bytes, from 17 up to DataPath at 98, so
    // a length of 255 reaches far into the fields that follow.
    mutator.Poked(config, {offset}, 255, name + " length byte 255", out);
    mutator.Poked(config, {offset}, 81, name + " length byte one above its capacity", out);
  }
  mutator.Poked(config, {1247, 1450, 2007}, 255, "code-page bytes 255", out);
  mutator.Poked(config, {4573, 4574, 4581}, 255, "log level, roll type and cache bytes 255", out);
  mutator.Missing(out);
  return subject;
}

Subject ServersSubject(const SweepInstallation& baseline, Mutator& mutator) {
  Subject subject{"data/servers.dat", {}, RecordCommands("servers.dat")};
  PlanAndApply(subject.commands, {"set-server", "ROOT", "TELNET", "@set-server.ini"});
  PlanAndApply(subject.commands, {"disable-servers", "ROOT"});
  subject.commands.push_back({"corvane", {"list", "ROOT", "servers.dat", "Protocol", "Port"}});
  const Bytes servers = BaselineOf(baseline, "data/servers.dat");
  DatMutations(mutator, servers, 384, subject.mutations);
  mutator.Poked(servers, {66}, 255, "protocol length byte 255", subject.mutations);
  // Adding 384 moves to the same field of the second record, at offset 450.
  mutator.Poked(servers, {66 + 384}, 9, "protocol length byte one above its capacity",
                subject.mutations);
  mutator.Poked(servers, {1, 21, 96}, 200, "adapter and web root lengths 200", subject.mutations);
  Mutation twice{"two records for TELNET", servers};
  // Overwrites the second record in place, so the size stays valid and only the repeated protocol
  // is unusual. The baseline needs at least two records.
  std::copy(servers.begin(), servers.begin() + 384, twice.bytes.begin() + 384);
  subject.mutations.push_back(twice);
  subject.mutations.push_back(Repeated(Bytes(servers.begin(), servers.begin() + 384),
                                       kDatLimit / 384, "as many TELNET records as 16 MiB holds"));
  return subject;
}

Subject EventsSubject(const SweepInstallation& baseline, Mutator& mutator) {
  Subject subject{"data/event.dat", {}, RecordCommands("event.dat")};
  PlanAndApply(subject.commands, {"ban-event", "ROOT", "@ban-event.ini"});
  PlanAndApply(subject.commands,
               {"restore", "ROOT", std::string("%backups/") + SweepInstallation::kEventBackup});
  subject.commands.push_back({"corvane", {"list", "ROOT", "event.dat", "Name", "Shell", "UID"}});
  const Bytes events = BaselineOf(baseline, "data/event.dat");
  std::vector<Mutation>& out = subject.mutations;
  DatMutations(mutator, events, 640, out);
  mutator.Poked(events, {6}, 41, "name length byte one above its capacity", out);
  mutator.Poked(events, {57}, 200, "shell length byte above its capacity", out);
  mutator.Poked(events, {640 + 4}, 1, "an active IP Blocked event beside the managed one", out);
  // The managed event is the fourth and last record. Its name length is at byte 6 and its text
  // starts at byte 7, so byte 10 is the fourth character: the name no longer matches, while the
  // length stays intact.
  mutator.Poked(events, {640 * 3 + 10}, 'x', "the managed event renamed", out);
  const Bytes plain(events.begin(), events.end() - 640);  // without the managed event
  Mutation exhausted{"UID 2147483647 in use and no managed event", plain};
  // The UID fills the first four bytes of a record. This value is the largest a signed 32-bit
  // number can hold, so counting one up from it for a new event would overflow.
  testing::PutUnsigned(exhausted.bytes, 0, 4, 2147483647);
  out.push_back(exhausted);
  Mutation duplicate{"the managed event twice", events};
  // The source range comes from events, not from duplicate.bytes, since inserting a vector's own
  // elements into itself is undefined.
  duplicate.bytes.insert(duplicate.bytes.end(), events.end() - 640, events.end());
  out.push_back(duplicate);
  const Bytes first(events.begin(), events.begin() + 640);
  // The division rounds down, leaving less than one 640-byte record of room below
  // kGrowingDatLimit. Appending the managed event would therefore cross the limit.
  out.push_back(Repeated(first, kGrowingDatLimit / 640, "1638 events, no managed one"));
  out.push_back(Repeated(first, kDatLimit / 640, "as many events as 16 MiB holds"));
  return subject;
}

Subject ArchivesSubject(const SweepInstallation& baseline, Mutator& mutator) {
  Subject subject{"data/archive.dat", {}, RecordCommands("archive.dat")};
  subject.commands.push_back({"corvane", {"get-archive", "ROOT", "ZIP", "Windows"}});
  subject.commands.push_back({"corvane", {"get-archive", "ROOT", "7z", "All"}});
  PlanAndApply(subject.commands, {"set-archive", "ROOT", "ZIP", "Windows", "@set-archive.ini"});
  PlanAndApply(subject.commands, {"set-archive", "ROOT", "RAR", "Windows", "@set-archive.ini"});
  const Bytes archives = BaselineOf(baseline, "data/archive.dat");
  std::vector<Mutation>& out = subject.mutations;
  DatMutations(mutator, archives, 281, out);
  mutator.Poked(archives, {33}, 5, "extension length byte one above its capacity", out);
  mutator.Poked(archives, {1}, 2, "active byte 2", out);
  mutator.Poked(archives, {281}, 0, "ZIP for Windows twice", out);
  mutator.Poked(archives, {2, 38, 119, 200}, 255, "text lengths 255", out);
  const Bytes first(archives.begin(), archives.begin() + 281);
  Bytes other = first;
  other[34] = 'Y';  // "ZYP": records that never match
  // As with the events, less than one record of room is left: 3731 records of 281 bytes make
  // 1,048,411 bytes.
  out.push_back(Repeated(other, kGrowingDatLimit / 281, "3731 archive records"));
  return subject;
}

// Works for any layout that ProbeCatalog found. The record size must be above zero, because it is
// used as a divisor and in size - 1. The length byte is damaged in the second record, the one the
// fixture fills: with 100-byte records and a string at offset 10, that is byte 110. Only the first
// string leaf is used, and a file without one gets no such mutation.
Subject CatalogSubject(const SweepInstallation& baseline, const CatalogFile& file,
                       Mutator& mutator) {
  Subject subject{"data/" + file.name, {}, RecordCommands(file.name)};
  const Bytes records = BaselineOf(baseline, subject.file);
  const std::size_t size = static_cast<std::size_t>(file.record_bytes);
  std::vector<Mutation>& out = subject.mutations;
  mutator.Truncations(records, {0, 1, size - 1, size + 1}, out);
  mutator.Grown(records, kDatLimit + 1, out);
  mutator.BitFlips(records, 4, 8, out);
  mutator.Randomised(records, 0, 3, out);
  for (const SchemaLeaf& leaf : file.leaves) {
    if (leaf.kind == "string") {
      mutator.Poked(records, {size + static_cast<std::size_t>(leaf.offset)}, 255,
                    leaf.path + " length byte 255", out);
      break;
    }
  }
  // The first record is all zeros, so a request that matches on the number 7 finds nothing in the
  // whole file.
  out.push_back(
      Repeated(Bytes(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(size)),
               kDatLimit / size, "as many records as 16 MiB holds"));
  return subject;
}

// Needs no baseline: the 4096 zero bytes only set the length, since randomising starts at offset
// 0.
Subject PersonalSubject(Mutator& mutator) {
  Subject subject{"data/users.dat", {}, RecordCommands("users.dat")};
  mutator.Randomised(Bytes(4096, 0), 0, 2, subject.mutations);
  mutator.Missing(subject.mutations);
  return subject;
}

}  // namespace corvane::campaigns::sweep_parts
