#pragma once

#include <string>
#include <vector>

namespace corvane::campaigns {

// The system calls whose invocations the crash campaign counts and kills at.
extern const char* const kTracedSystemCalls;

// One system call of a run traced with `strace -y -o FILE`.
struct TracedCall {
  std::string name;      // "openat"
  int ordinal = 0;       // 1 for the first call of this name in the run, 2 for the next, ...
  std::string path;      // the first path or descriptor path among its arguments
  bool finished = true;  // false for the call the process was killed at ("= ?")
};

// The calls of a trace file's text, in order.
std::vector<TracedCall> ParseTrace(const std::string& text);

// What a path is to a commit on `target` (relative to `root`): "target",
// "writer lock", "backup copy", "temporary file", "process table", "wine
// server request" (a pipe or socket), ... Paths through wine's drive Z: link
// are given as the paths they lead to.
std::string ClassifyPath(const std::string& path, const std::string& root,
                         const std::string& target);

// Where a traced kill is aimed: the `ordinal`-th call of `name`, which in
// the counting run touched a path of class `intended`.
struct InjectionPoint {
  std::string name;
  int ordinal = 0;
  std::string intended;
};

// The injection points for one command, from a counting run of it: every
// call of the system calls that the command makes up to `exhaustive` times;
// of the frequent ones (those of the process scan, or of wine) every call
// that touches a path of the installation, up to `exhaustive` of them spread
// evenly, as many of its wine server requests made during the commit (under
// wine the server creates, renames and removes the files), and `spread` more
// spread evenly over the whole range.
std::vector<InjectionPoint> PlanInjectionPoints(const std::vector<TracedCall>& calls,
                                                const std::string& root, const std::string& target,
                                                int exhaustive, int spread);

// Points dense in one phase of a run: up to `count` calls spread evenly
// over those from the first call on `target` after the first write to
// `from` (a path below `root`) to the last call on a file below it, every
// system call and wine server request but those of the process scan. A
// command whose decisive steps come late in a long run (a transaction's
// re-proofs and replacements after its record is written and the second
// offline check has run, which under wine are server requests among
// thousands of calls) gets its kills there.
std::vector<InjectionPoint> PlanPhasePoints(const std::vector<TracedCall>& calls,
                                            const std::string& root, const std::string& target,
                                            const std::string& from, int count);

// `program` run under `strace -q -y -o TRACE -e trace=CALLS`, with the
// `inject` expression (none when empty) as a second -e.
std::vector<std::string> TracedCommand(const std::string& strace, const std::string& trace,
                                       const std::string& calls, const std::string& inject,
                                       const std::vector<std::string>& program);

}  // namespace corvane::campaigns
