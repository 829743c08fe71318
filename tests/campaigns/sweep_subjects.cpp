/*
 * Builds the list of damaged files for the sweep, each paired with the commands that read it.
 * SweepSubjects makes one Mutator from the seed and hands it to the builders in turn, so their
 * order and the number of random draws in each decide which damage a seed gives. The builders here
 * take the intact bytes from BaselineOf, append mutations and write commands with placeholder
 * words. ArgumentsFor turns those words into real paths only when given an installation, so one
 * list can serve many installations.
 */
#include "sweep_subjects.h"

#include "sweep_parts.h"

namespace corvane::campaigns {

using namespace sweep_parts;

namespace {

// Lines of a text file rearranged: one dropped, one doubled, two swapped.
void LineMutations(const Bytes& original, Mutator& mutator, int count, std::vector<Mutation>& out) {
  // Each line keeps its own line end, so joining the untouched lines gives back the original bytes
  // exactly.
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t byte : original) {
    line += static_cast<char>(byte);
    if (byte == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  // A last line without a newline counts as a line too: "a\nb" splits into "a\n" and "b".
  if (!line.empty()) lines.push_back(line);
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> changed = lines;
    // The original must not be empty, since both numbers index into its lines. They may be equal:
    // the copy then doubles that line, and the swap leaves the text as it was.
    const std::size_t a = mutator.RandomBelow(changed.size());
    const std::size_t b = mutator.RandomBelow(changed.size());
    std::string label;
    // The three kinds take turns, so a count of 24 gives eight of each. Labels number lines from
    // 1.
    switch (i % 3) {
      case 0:
        changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(a));
        label = "line " + std::to_string(a + 1) + " dropped";
        break;
      case 1:
        // The inserted value refers to an element of the same vector, which std::vector::insert
        // has to handle even when it shifts or reallocates the elements.
        changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(a), changed[b]);
        label = "line " + std::to_string(b + 1) + " copied before line " + std::to_string(a + 1);
        break;
      default:
        std::swap(changed[a], changed[b]);
        label = "lines " + std::to_string(a + 1) + " and " + std::to_string(b + 1) + " swapped";
        break;
    }
    Mutation mutation{label, {}};
    for (const std::string& text : changed)
      mutation.bytes.insert(mutation.bytes.end(), text.begin(), text.end());
    out.push_back(std::move(mutation));
  }
}

Subject RecordsSubject(const SweepInstallation& baseline, Mutator& mutator) {
  Subject subject{"docs/records.112", {}, {}};
  subject.commands = {{"corvane-layout", {"%docs/records.112"}},
                      {"corvane-layout", {"%docs/records.112", "RecEvent", "ServerInfoRecord"}},
                      {"corvane", {"profile", "ROOT"}},
                      {"corvane", {"inspect", "ROOT"}},
                      {"corvane", {"schema", "ROOT", "event.dat"}},
                      {"corvane", {"set", "ROOT", "BBSName", "Swept"}}};
  const Bytes records = BaselineOf(baseline, subject.file);
  std::vector<Mutation>& out = subject.mutations;
  // The last fixed cut loses just the final byte. It relies on a file that is not empty, because
  // zero minus one would wrap to the largest size.
  std::vector<std::size_t> cuts{0, 1, 100, 1000, 5000, 12000, 20000, records.size() - 1};
  for (int i = 0; i < 12; ++i) cuts.push_back(mutator.RandomBelow(records.size()));
  mutator.Truncations(records, cuts, out);
  mutator.BitFlips(records, 24, 1, out);
  mutator.BitFlips(records, 10, 8, out);
  mutator.Randomised(records, 0, 2, out);
  mutator.Randomised(records, 2000, 3, out);
  LineMutations(records, mutator, 24, out);
  // The two sizes are one past the character bound of records.112 (1048577) and one past the bound
  // on hashed files (67108865), so each limit is exceeded by the smallest step.
  mutator.Grown(records, kRecordsLimit + 1, out);
  mutator.Grown(records, kHashLimit + 1, out);
  mutator.Missing(out);
  return subject;
}

Subject ExecutableSubject(const SweepInstallation& baseline, Mutator& mutator) {
  Subject subject{"velkor.exe", {}, {}};
  subject.commands = {
      {"corvane", {"profile", "ROOT"}},
      {"corvane", {"check-offline", "ROOT"}},
      {"corvane", {"get-archive", "ROOT", "ZIP", "Windows"}},
      {"corvane", {"set-record", "ROOT", "event.dat", "@set-record-event.dat.ini"}}};
  // This adds to the list, so it comes after the assignment above, which replaces whatever the
  // list held.
  PlanAndApply(subject.commands, {"set", "ROOT", "BBSName", "Swept"});
  const Bytes executable = BaselineOf(baseline, subject.file);
  mutator.Truncations(executable, {0, 1, executable.size() - 1}, subject.mutations);
  mutator.BitFlips(executable, 4, 1, subject.mutations);
  mutator.Grown(executable, kHashLimit + 1, subject.mutations);
  mutator.Missing(subject.mutations);
  return subject;
}

// Widens each byte to one 16-bit unit behind a byte-order mark: 'A' becomes 41 00 in little-endian
// and 00 41 in big-endian. Bytes are not decoded as UTF-8, so the result is the same text only for
// ASCII input.
Bytes Utf16(const Bytes& text, bool little_endian) {
  Bytes encoded = little_endian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
  for (const std::uint8_t byte : text) {
    encoded.push_back(little_endian ? byte : 0);
    encoded.push_back(little_endian ? 0 : byte);
  }
  return encoded;
}

// A request padded with comment lines to exactly `characters`, counted with
// CR LF after every line.
Bytes PaddedRequest(const Bytes& request, std::size_t characters) {
  Bytes padded = request;
  // A comment line needs at least three bytes: the semicolon, CR and LF. Adding on the left
  // instead of subtracting on the right keeps a request that is already longer than the bound from
  // wrapping the unsigned difference; it comes back unchanged.
  while (padded.size() + 3 <= characters) {
    // Two bytes are set aside for CR LF. With 150 bytes left, the line is 148 long and fills the
    // space; with more room it stops at 200. It is at least 1 here, so the count of 'x' below
    // cannot wrap.
    const std::size_t line = std::min<std::size_t>(characters - padded.size() - 2, 200);
    padded.push_back(';');
    padded.insert(padded.end(), line - 1, 'x');
    padded.push_back('\r');
    padded.push_back('\n');
  }
  return padded;
}

Subject RequestSubject(const SweepInstallation& baseline, const std::string& name,
                       const Words& command, Mutator& mutator) {
  Subject subject{"requests/" + name, {}, {}};
  PlanAndApply(subject.commands, command);
  const Bytes request = BaselineOf(baseline, subject.file);
  std::vector<Mutation>& out = subject.mutations;
  std::vector<std::size_t> cuts;
  // Cuts at every third byte from the empty file on, always short of the full length: a request of
  // 10 bytes is cut at 0, 3, 6 and 9.
  for (std::size_t at = 0; at < request.size(); at += 3) cuts.push_back(at);
  mutator.Truncations(request, cuts, out);
  mutator.BitFlips(request, 8, 1, out);
  mutator.BitFlips(request, 4, 4, out);
  mutator.Randomised(request, 0, 3, out);
  Bytes with_bom{0xEF, 0xBB, 0xBF};
  with_bom.insert(with_bom.end(), request.begin(), request.end());
  out.push_back({"with a UTF-8 byte-order mark", with_bom});
  out.push_back({"UTF-16 little-endian", Utf16(request, true)});
  out.push_back({"UTF-16 big-endian", Utf16(request, false)});
  Bytes odd = Utf16(request, true);
  // The encoded form has an even number of bytes, so one more leaves half a 16-bit unit at the
  // end.
  odd.push_back('A');
  out.push_back({"UTF-16 little-endian with an odd last byte", odd});
  out.push_back({"a UTF-16 byte-order mark alone", {0xFF, 0xFE}});
  Bytes bare_cr;
  // Dropping each LF turns CR LF into a lone CR; a line ended by LF alone would run into the next
  // one.
  for (const std::uint8_t byte : request) {
    if (byte != '\n') bare_cr.push_back(byte);
  }
  out.push_back({"CR line ends", bare_cr});
  Bytes with_nul = request;
  with_nul.insert(with_nul.begin() + static_cast<std::ptrdiff_t>(request.size() / 2), 0);
  out.push_back({"a NUL byte inside", with_nul});
  out.push_back({"padded to the size limit", PaddedRequest(request, kRequestLimit)});
  Bytes over = PaddedRequest(request, kRequestLimit);
  over.insert(over.begin(), ' ');
  out.push_back({"one character past the size limit", over});
  // 4194304 bytes is 64 times kRequestLimit, far past the bound that the previous two forms lie
  // around.
  mutator.Grown(request, 4 * 1048576, out);
  mutator.Missing(out);
  return subject;
}

Subject BackupSubject(const std::string& file, const SweepInstallation& baseline,
                      const std::string& copy, Mutator& mutator) {
  Subject subject{file, {}, {}};
  // The command names the backup copy whichever of its files is damaged, so a bad digest or target
  // file is met through the same restore.
  PlanAndApply(subject.commands, {"restore", "ROOT", "%backups/" + copy});
  const Bytes original = BaselineOf(baseline, file);
  std::vector<Mutation>& out = subject.mutations;
  // For a .sha256 file the cuts at 63 and 64 matter most: a SHA-256 digest has 64 hex digits, so
  // one cut loses a digit and the other keeps the digits but nothing after them.
  mutator.Truncations(original, {0, 1, 10, 63, 64, original.size() - 1}, out);
  mutator.BitFlips(original, 4, 1, out);
  mutator.Randomised(original, 0, 2, out);
  mutator.Missing(out);
  if (file.ends_with(".sha256")) {
    Mutation upper{"digest in upper case", original};
    // Only the digits change, and a to f lie 32 above A to F in ASCII. The file must hold at least
    // 64 bytes.
    for (std::size_t i = 0; i < 64; ++i) {
      if (upper.bytes[i] >= 'a' && upper.bytes[i] <= 'f') upper.bytes[i] -= 32;
    }
    out.push_back(upper);
  } else if (file.ends_with(".target")) {
    // The targets cover blank text, paths that climb or are absolute, other spellings of a name,
    // directories, absent files, files other than the backed-up one, and an overlong name.
    for (const std::string& text : std::vector<std::string>{
             "", " \r\n", "../velkor.dat\r\n", "..\\velkor.dat\r\n", "sub/../velkor.dat\r\n",
             "/etc/passwd\r\n", "velkor.exe\r\n", "VELKOR.DAT\r\n", "data/users.dat\r\n",
             "data/security.dat\r\n", "docs/records.112\r\n", "data\r\n", "backups\r\n",
             "data/missing.dat\r\n", "data/event.dat\r\n", "data/servers.dat\r\n",
             "  velkor.dat  \r\n", std::string(300, 'a') + ".dat\r\n"}) {
      // The label stops before the CR to stay on one line. For the empty target the search finds
      // nothing, and substr then takes the whole text.
      out.push_back({"target " + text.substr(0, text.find('\r')), BytesOf(text)});
    }
  } else {
    mutator.Grown(original, kDatLimit + 1, out);
  }
  return subject;
}

}  // namespace

// Placeholders stay unexpanded, so the label is the same for every installation, whatever its
// directory.
std::string SweepCommand::Label() const {
  std::string label = program;
  for (const std::string& word : words) label += " " + word;
  return label;
}

// "ROOT" counts only as a whole word, while "@" and "%" count as a first character: "@state.txt"
// becomes the program's path of "requests/state.txt". An ordinary argument therefore cannot begin
// with either sign. The program name is not part of the result.
Arguments SweepCommand::ArgumentsFor(const SweepInstallation& installation) const {
  Arguments args;
  for (const std::string& word : words) {
    if (word == "ROOT") {
      args.push_back(installation.ForProgram(""));
    } else if (word.starts_with("@")) {
      args.push_back(installation.ForProgram("requests/" + word.substr(1)));
    } else if (word.starts_with("%")) {
      args.push_back(installation.ForProgram(word.substr(1)));
    } else {
      args.push_back(word);
    }
  }
  return args;
}

std::vector<Subject> SweepSubjects(const SweepInstallation& baseline,
                                   const std::vector<CatalogFile>& catalog, std::uint64_t seed) {
  Mutator mutator(seed);
  std::vector<Subject> subjects;
  subjects.push_back(ConfigSubject(baseline, mutator));
  subjects.push_back(ServersSubject(baseline, mutator));
  subjects.push_back(EventsSubject(baseline, mutator));
  subjects.push_back(ArchivesSubject(baseline, mutator));
  for (const CatalogFile& file : catalog)
    subjects.push_back(CatalogSubject(baseline, file, mutator));
  subjects.push_back(PersonalSubject(mutator));
  subjects.push_back(RecordsSubject(baseline, mutator));
  subjects.push_back(ExecutableSubject(baseline, mutator));
  const std::vector<std::pair<std::string, Words>> requests{
      {"set-config.ini", {"set-config", "ROOT", "@set-config.ini"}},
      {"set-server.ini", {"set-server", "ROOT", "TELNET", "@set-server.ini"}},
      {"ban-event.ini", {"ban-event", "ROOT", "@ban-event.ini"}},
      {"set-archive.ini", {"set-archive", "ROOT", "ZIP", "Windows", "@set-archive.ini"}},
      {"set-record-event.dat.ini",
       {"set-record", "ROOT", "event.dat", "@set-record-event.dat.ini"}},
      {"set-record-velkor.dat.ini",
       {"set-record", "ROOT", "velkor.dat", "@set-record-velkor.dat.ini"}}};
  for (const auto& [name, words] : requests) {
    subjects.push_back(RequestSubject(baseline, name, words, mutator));
  }
  // The corvane-state document, planned and applied.
  Subject document = RequestSubject(baseline, "state.txt", {"ROOT", "@state.txt"}, mutator);
  // RequestSubject leaves the default program in its commands, so the name is replaced afterwards,
  // in both the planned and the applied form.
  for (SweepCommand& command : document.commands) command.program = "corvane-state";
  subjects.push_back(document);
  // Only the first catalogued file gets a request subject; the check is needed because front() on
  // an empty vector is undefined.
  if (!catalog.empty()) {
    const std::string name = "set-record-" + catalog.front().name + ".ini";
    subjects.push_back(RequestSubject(
        baseline, name, {"set-record", "ROOT", catalog.front().name, "@" + name}, mutator));
  }
  for (const std::string& copy : {std::string(SweepInstallation::kConfigBackup),
                                  std::string(SweepInstallation::kEventBackup)}) {
    // The empty suffix stands for the copy itself, so each backup set gives three subjects.
    for (const char* suffix : {"", ".sha256", ".target"}) {
      subjects.push_back(BackupSubject("backups/" + copy + suffix, baseline, copy, mutator));
    }
  }
  // Runs last because it looks through the subjects already built; one added later would miss its
  // companion commands.
  AddCompanionCommands(subjects);
  return subjects;
}

}  // namespace corvane::campaigns
