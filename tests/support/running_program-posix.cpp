/*
 * Starts, watches and kills the idle helper process on POSIX systems, either directly or through a
 * loader: the dynamic linker or wine. The linker's path is read from the helper's own ELF headers.
 * Start spawns the process and keeps its pid in handle_; HasEnded and Stop both reap it and set
 * handle_ back to 0, which marks that no child is left to signal.
 */
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/command.h"
#include "support/running_program.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/wine_start.h"

extern char** environ;

namespace corvane::testing {

namespace {

// The dynamic linker that a program names in its PT_INTERP header; empty
// for a program without one.
std::string DynamicLinkerOf(const std::string& program) {
  const Bytes image = ReadFileBytesForTest(program);
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return "";
  std::memcpy(&header, image.data(), sizeof header);
  // Only the 64-bit structures are used below, so an image of another class counts as one without
  // a linker.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return "";
  }
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr entry;
    const std::size_t at = header.e_phoff + i * header.e_phentsize;
    // The table's position comes from the file itself, so each entry is checked against the image
    // size before it is copied.
    if (at + sizeof entry > image.size()) return "";
    std::memcpy(&entry, image.data() + at, sizeof entry);
    if (entry.p_type != PT_INTERP || entry.p_offset + entry.p_filesz > image.size()) continue;
    const char* text = reinterpret_cast<const char*>(image.data() + entry.p_offset);
    // The segment normally includes the closing NUL; strnlen drops it and stays inside the segment
    // when there is none.
    return std::string(text, ::strnlen(text, entry.p_filesz));
  }
  return "";
}

}  // namespace

std::string LaunchUnavailable(Launch launch) {
  switch (launch) {
    case Launch::kDirect:
      return "";
    case Launch::kDynamicLinker:
      if (DynamicLinkerOf(IdleProgramSource(launch)).empty()) {
        return "the idle helper names no dynamic linker";
      }
      return "";
    case Launch::kWine:
      return WindowsBuildUnavailable();
  }
  return "unknown launch";
}

std::string LoaderOf(Launch launch) {
  switch (launch) {
    case Launch::kDirect:
      return "";
    case Launch::kDynamicLinker:
      return DynamicLinkerOf(IdleProgramSource(launch));
    case Launch::kWine:
      return WineRunner();
  }
  return "";
}

std::string IdleProgramSource(Launch launch) {
  return launch == Launch::kWine ? WindowsBuildProgram("corvane_test_idle")
                                 : BuiltProgramPath("corvane_test_idle");
}

void RunningProgram::Start(const std::string& path, const std::string& loader) {
  const std::string ready = control_.File("ready");
  const std::string stop = control_.File("stop");
  // The program the system starts: the copy itself, or the loader that runs it.
  const std::string& program = loader.empty() ? path : loader;
  std::vector<char*> argv;
  // With a loader the arguments are loader, path, ready, stop; without one, path itself is
  // argument 0.
  if (!loader.empty()) argv.push_back(const_cast<char*>(loader.c_str()));
  for (const std::string* arg : {&path, &ready, &stop}) {
    argv.push_back(const_cast<char*>(arg->c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string errors = control_.File("errors");
  // Truncated at each start, so EndedAtWineStart judges a second attempt by its own messages and
  // not by those of the first.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int rc = 0;
  // A copy just written may still be busy for exec for a moment.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // posix_spawn returns its error instead of setting errno. Only ETXTBSY is tried again, for
    // about a second in all.
    rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    if (rc != ETXTBSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  handle_ = pid;
  id_ = static_cast<std::uint32_t>(pid);
}

bool RunningProgram::HasEnded() {
  int status = 0;
  // With WNOHANG, 0 means that the child still runs.
  if (waitpid(static_cast<pid_t>(handle_), &status, WNOHANG) == 0) return false;
  handle_ = 0;  // reaped (or not ours): nothing left to stop
  // A child ended by a signal has no exit code and is given -1.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool RunningProgram::EndedAtWineStart() const {
  return IsWineStartFailure(exit_status_, "", ReadFileTextForTest(control_.File("errors")));
}

void RunningProgram::Stop() {
  // Covers a child already reaped by HasEnded. The pid must be positive, because kill takes 0 and
  // negative numbers as process groups.
  if (handle_ <= 0) return;
  const auto pid = static_cast<pid_t>(handle_);
  kill(pid, SIGKILL);
  int status = 0;
  // A signal can interrupt the wait, which is then repeated until the child is reaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  handle_ = 0;
}

}  // namespace corvane::testing
