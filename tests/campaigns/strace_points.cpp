/*
 * Turns the text of an strace run into a choice of calls at which later runs can be killed.
 * ParseTrace numbers each call within its system call's name and pulls out one path, ClassifyPath
 * gives that path a role relative to a root and a target, and the two planners pick calls by role.
 * Roles are plain strings compared literally by IsScanClass and the planners, so renaming one in
 * ClassifyPath means renaming it there too. The planners reason by index and need the calls in
 * trace order. TracedCommand builds the strace command line with the options this parsing relies
 * on.
 */
#include "strace_points.h"

#include <map>
#include <set>
#include <sstream>

namespace corvane::campaigns {

// Comma-separated without spaces, the form strace takes after `trace=`, which TracedCommand puts
// before its `calls` argument.
const char* const kTracedSystemCalls =
    "openat,read,pread64,write,close,fsync,fchmod,chown,chmod,rename,unlink,mkdir,fcntl,"
    "newfstatat,readlink,getdents64,getrandom,exit_group,writev,recvmsg";

namespace {

// The text of a quoted argument starting at `quote`, escapes kept as they are.
std::string QuotedAt(const std::string& line, std::size_t quote) {
  std::string text;
  for (std::size_t i = quote + 1; i < line.size(); ++i) {
    // The backslash is dropped and the character after it is taken literally, so an escaped quote
    // does not end the argument, while \n comes out as a plain n. A backslash that is the last
    // character of the line has no partner and is kept.
    if (line[i] == '\\' && i + 1 < line.size()) {
      text += line[++i];
    } else if (line[i] == '"') {
      break;
    } else {
      text += line[i];
    }
  }
  return text;
}

// Wine reaches this machine's files through its drive link, a path such as
// PREFIX/dosdevices/z:/srv/bbs: the path it leads to is the one that counts.
std::string ThroughDriveZ(const std::string& path) {
  // The searched text is 15 characters long, and skipping 14 of them keeps its last slash as the
  // start of an absolute path: /p/dosdevices/z:/srv/bbs becomes /srv/bbs.
  const std::size_t drive = path.find("/dosdevices/z:/");
  return drive == std::string::npos ? path : path.substr(drive + 14);
}

// openat, newfstatat, renameat2, statx ...: a directory, then a name in it.
bool TakesDirectoryAndName(const std::string& name) {
  // The suffix test also matches names such as fstat, which take no name argument. FirstPath
  // therefore asks in addition for a quoted string right after the descriptor.
  return name.ends_with("at") || name.ends_with("at2") || name == "statx";
}

// Finds the path by whichever comes first after the opening parenthesis: a quoted argument, or the
// path that strace -y prints in angle brackets after a descriptor. With neither, the result is
// empty, which ClassifyPath reports as "no path".
std::string FirstPath(const std::string& call, const std::string& line, std::size_t open) {
  const std::size_t quote = line.find('"', open);
  const std::size_t angle = line.find('<', open);
  // For write(3</srv/a>, "x", 1) the bracket comes first and the result is /srv/a. For
  // rename("/a", "/b") the quote comes first and only /a is seen.
  if (angle != std::string::npos && (quote == std::string::npos || angle < quote)) {
    const std::size_t close = line.find('>', angle);
    if (close == std::string::npos) return "";
    const std::string directory = line.substr(angle + 1, close - angle - 1);
    // openat(AT_FDCWD</cwd>, "name", ...): the name, below that directory
    // when it is relative, is what the call touches. (A write's quoted
    // argument is its data.)
    if (TakesDirectoryAndName(call) && line.compare(close + 1, 3, ", \"") == 0) {
      // The comparison matched a comma, a space and a quote from close + 1 on, so the quote stands
      // at close + 3. With directory /srv and name a.dat the result is /srv/a.dat; an absolute
      // name replaces the directory altogether.
      const std::string name = QuotedAt(line, close + 3);
      return ThroughDriveZ(name.starts_with("/") ? name : directory + "/" + name);
    }
    return ThroughDriveZ(directory);
  }
  return quote == std::string::npos ? "" : ThroughDriveZ(QuotedAt(line, quote));
}

// The classes that do not count as the installation's own. Every other class except the server
// request does count, "root directory" included, so a new class in ClassifyPath counts as
// installation unless it is added here.
bool IsScanClass(const std::string& kind) {
  return kind == "process table" || kind == "outside the root" ||
         kind == "other path below the root" || kind == "no path";
}

const char* const kServerRequest = "wine server request";

// `count` values spread evenly over the list (all of them when it is short).
template <typename T>
std::vector<T> SpreadEvenly(const std::vector<T>& values, int count) {
  // This has to come before the cast below, which would turn a negative count into a huge one and
  // return the whole list.
  if (count <= 0) return {};
  if (values.size() <= static_cast<std::size_t>(count)) return values;
  std::vector<T> chosen;
  // Index i * size / count, rounded down: 10 values and a count of 4 give indexes 0, 2, 5 and 7.
  // The list is longer than the count here, so the indexes are distinct, the first value is always
  // taken and the last one never.
  for (int i = 0; i < count; ++i) {
    chosen.push_back(
        values[values.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(count)]);
  }
  return chosen;
}

}  // namespace

std::vector<TracedCall> ParseTrace(const std::string& text) {
  std::vector<TracedCall> calls;
  // One counter per name for the whole text, shared by all processes in it: openat, read, openat
  // get the ordinals 1, 1 and 2.
  std::map<std::string, int> seen;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // With -f every line starts with the process id.
    const std::size_t digits = line.find_first_not_of("0123456789");
    if (digits != std::string::npos && digits > 0 && line[digits] == ' ') {
      line.erase(0, digits + 1);
    }
    const std::size_t open = line.find('(');
    if (open == 0 || open == std::string::npos) continue;
    const std::string name = line.substr(0, open);
    // A call that strace splits in two is counted once, by its opening line, because the line that
    // resumes it starts with "<..." and fails this test.
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      continue;  // "--- SIGKILL ...", "+++ killed ...", resumed calls
    }
    TracedCall call;
    call.name = name;
    call.ordinal = ++seen[name];
    call.path = FirstPath(name, line, open);
    // strace also prints "= ?" for exit_group, which never returns, so that call is marked
    // unfinished even in a run that ended normally.
    call.finished = !line.ends_with("= ?");
    calls.push_back(call);
  }
  return calls;
}

// The tests run from special to general and the first match wins. `root` is expected without a
// trailing slash and `target` relative to it.
std::string ClassifyPath(const std::string& path, const std::string& root,
                         const std::string& target) {
  if (path.empty()) return "no path";
  // Under wine the server creates, renames and deletes files for the
  // program, which asks over its request pipe and gets descriptors back on
  // a socket.
  if (path.starts_with("pipe:") || path.starts_with("socket:")) return kServerRequest;
  if (path.starts_with("/proc/")) return "process table";
  if (path == root) return "root directory";
  // The added slash keeps a sibling apart: with root /srv/bbs, the path /srv/bbs2/x is outside.
  if (!path.starts_with(root + "/")) return "outside the root";
  const std::string relative = path.substr(root.size() + 1);
  // Tested before the table of installation files, so a target that is also listed there is
  // reported as "target", not by its own name.
  if (relative == target) return "target";
  if (relative == ".corvane.lock") return "writer lock";
  if (relative == ".corvane-state.transaction") return "transaction record";
  if (relative.starts_with(".corvane-") && relative.ends_with(".new")) return "temporary file";
  if (relative == "backups") return "backups directory";
  if (relative.starts_with("backups/")) {
    // The sidecars have to be recognised first, since whatever else lies below backups/ counts as
    // a backup copy.
    if (relative.ends_with(".sha256")) return "backup digest sidecar";
    if (relative.ends_with(".target")) return "backup target sidecar";
    return "backup copy";
  }
  static const std::set<std::string> installation_files = {"velkor.dat",
                                                           "velkor.exe",
                                                           "docs/records.112",
                                                           "data",
                                                           "docs",
                                                           "data/servers.dat",
                                                           "data/event.dat",
                                                           "data/archive.dat",
                                                           "data/mbases.dat",
                                                           "data/security.dat"};
  // A listed file is its own class. A file missing from the list falls into a scan class, and the
  // planners then no longer count calls on it as installation calls.
  if (installation_files.contains(relative)) return relative;
  return "other path below the root";
}

std::vector<InjectionPoint> PlanInjectionPoints(const std::vector<TracedCall>& calls,
                                                const std::string& root, const std::string& target,
                                                int exhaustive, int spread) {
  // The commit: from the first touch of the writer lock to the last call
  // on a file below the root. Wine server requests count inside it only.
  std::size_t commit_start = calls.size();
  std::size_t commit_end = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string kind = ClassifyPath(calls[i].path, root, target);
    if (kind == "writer lock" && commit_start == calls.size()) commit_start = i;
    // Overwritten at each match, so that the last one remains.
    if (!IsScanClass(kind) && kind != kServerRequest) commit_end = i;
  }
  std::map<std::string, std::vector<InjectionPoint>> by_name;
  std::map<std::string, std::vector<InjectionPoint>> requests_by_name;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const TracedCall& call = calls[i];
    const InjectionPoint point{call.name, call.ordinal, ClassifyPath(call.path, root, target)};
    by_name[call.name].push_back(point);
    if (point.intended == kServerRequest && i >= commit_start && i <= commit_end) {
      requests_by_name[call.name].push_back(point);
    }
  }
  std::vector<InjectionPoint> points;
  for (const auto& [name, all] : by_name) {
    // A name called rarely enough is taken whole, whatever its paths, and needs no selection.
    if (all.size() <= static_cast<std::size_t>(exhaustive)) {
      points.insert(points.end(), all.begin(), all.end());
      continue;
    }
    std::vector<InjectionPoint> installation;
    for (const InjectionPoint& point : all) {
      if (!IsScanClass(point.intended) && point.intended != kServerRequest) {
        installation.push_back(point);
      }
    }
    // All points in this round share one name, so the ordinal alone identifies a call. The three
    // selections may overlap, and a name therefore yields at most 2 * exhaustive + spread points,
    // often fewer.
    std::set<int> taken;
    for (const InjectionPoint& point : SpreadEvenly(installation, exhaustive)) {
      if (taken.insert(point.ordinal).second) points.push_back(point);
    }
    // For a name without requests in the commit, the lookup creates an empty list, from which
    // nothing is chosen.
    for (const InjectionPoint& point : SpreadEvenly(requests_by_name[name], exhaustive)) {
      if (taken.insert(point.ordinal).second) points.push_back(point);
    }
    for (const InjectionPoint& point : SpreadEvenly(all, spread)) {
      if (taken.insert(point.ordinal).second) points.push_back(point);
    }
  }
  // Grouped by name in alphabetical order; within a name the ordinals need not rise, as the
  // selections follow one another.
  return points;
}

std::vector<InjectionPoint> PlanPhasePoints(const std::vector<TracedCall>& calls,
                                            const std::string& root, const std::string& target,
                                            const std::string& from, int count) {
  // Both `written` and `start` use the size of the list as "not found yet", and each keeps its
  // first match.
  std::size_t written = calls.size();
  std::size_t start = calls.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string kind = ClassifyPath(calls[i].path, root, target);
    if (written == calls.size() && calls[i].name == "write" && calls[i].path == root + "/" + from) {
      written = i;
    }
    // The strict comparison leaves out the write itself, which matters when `from` and the target
    // are the same file.
    if (written < i && start == calls.size() && kind == "target") start = i;
    if (!IsScanClass(kind) && kind != kServerRequest) end = i;
  }
  std::vector<InjectionPoint> phase;
  // Without a start the loop adds nothing and the plan is empty. The second condition is needed
  // for an empty list, where start and end are both 0 and the first one would let index 0 through.
  for (std::size_t i = start; i <= end && i < calls.size(); ++i) {
    const std::string kind = ClassifyPath(calls[i].path, root, target);
    // Unlike the other planner, this keeps calls without a path or outside the root, since they
    // too fall within the phase.
    if (kind != "process table") phase.push_back({calls[i].name, calls[i].ordinal, kind});
  }
  return SpreadEvenly(phase, count);
}

std::vector<std::string> TracedCommand(const std::string& strace, const std::string& trace,
                                       const std::string& calls, const std::string& inject,
                                       const std::vector<std::string>& program) {
  // -y makes strace print the path behind each descriptor, without which FirstPath finds none for
  // calls such as write or fsync. -o keeps the trace out of the program's standard error.
  std::vector<std::string> command{strace, "-q", "-y", "-o", trace, "-e", "trace=" + calls};
  if (!inject.empty()) {
    command.push_back("-e");
    command.push_back(inject);
  }
  // The program has to come last, because strace takes the first word that is not an option as the
  // command to run.
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

}  // namespace corvane::campaigns
