// corvane-bench-time: times commands by repeated runs and prints, for each,
// its median, fastest and slowest wall time and its largest peak resident set.
//
//   corvane-bench-time [--runs N] [--warmup N] COMMAND [--then COMMAND ...]
//   COMMAND: [--prepare SHELL-TEXT] [--stdout PATH] -- PROGRAM [ARGUMENT ...]
//
// Several commands are measured in turns (run 1 of each, then run 2 of each,
// and so on), so that a machine whose load changes while the measurement runs
// slows them alike and their ratio stays fair.
//
// Each run is fork, exec and wait4, so the time includes the start of the
// process and the resident set is what the kernel reports for the child
// (ru_maxrss, its own peak or that of a descendant it waited for), and so
// are its minor page faults (ru_minflt: each a fresh page the kernel had to
// map, and clear when it was new memory; their cost depends on the machine,
// a virtual one pays several times more per fault). A
// command's prepare text runs through /bin/sh before each of its runs,
// warm-up runs included, and is not timed. A run that ends with a status
// other than 0 stops the measurement and shows its standard error: a refusal
// is never timed as if it were a result.
//
// Output, one line per command in the order given:
//   median_ms=M min_ms=A max_ms=B max_rss_kib=R minflt=F runs=N
// where F is the median count of minor page faults of a run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string prepare;
  std::string stdout_path = "/dev/null";
  std::vector<std::string> words;
};

struct Options {
  int runs = 11;
  int warmup = 1;
  std::vector<Command> commands;
};

struct Sample {
  double milliseconds;
  long max_rss_kib;
  long minor_faults;
};

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

int PositiveNumber(const std::string& option, const char* text, int lowest) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < lowest || value > 100000) {
    Fail(option + " needs a whole number of at least " + std::to_string(lowest));
  }
  return static_cast<int>(value);
}

[[noreturn]] void FailUsage() {
  Fail(
      "usage: corvane-bench-time [--runs N] [--warmup N] COMMAND [--then COMMAND ...], "
      "COMMAND: [--prepare SHELL-TEXT] [--stdout PATH] -- PROGRAM [ARGUMENT ...]");
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  Command command;
  bool in_words = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--then") {
      if (command.words.empty()) FailUsage();
      options.commands.push_back(std::move(command));
      command = Command();
      in_words = false;
    } else if (in_words) {
      command.words.push_back(word);
    } else if (word == "--") {
      in_words = true;
    } else if (i + 1 >= argc) {
      FailUsage();
    } else if (word == "--runs" && options.commands.empty()) {
      options.runs = PositiveNumber(word, argv[++i], 1);
    } else if (word == "--warmup" && options.commands.empty()) {
      options.warmup = PositiveNumber(word, argv[++i], 0);
    } else if (word == "--prepare") {
      command.prepare = argv[++i];
    } else if (word == "--stdout") {
      command.stdout_path = argv[++i];
    } else {
      FailUsage();
    }
  }
  if (command.words.empty()) FailUsage();
  options.commands.push_back(std::move(command));
  return options;
}

// A temporary file that receives a child's standard error; removed again.
class ErrorCapture {
 public:
  ErrorCapture() {
    char name[] = "/tmp/corvane-bench-time-XXXXXX";
    fd_ = ::mkostemp(name, O_CLOEXEC);
    if (fd_ < 0) Fail(std::string("cannot create a temporary file: ") + std::strerror(errno));
    ::unlink(name);
  }
  ~ErrorCapture() { ::close(fd_); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  int Fd() const { return fd_; }
  void Reset() const {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fail("cannot reset capture");
  }
  std::string Text() const {
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd_, buffer, sizeof buffer, at)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  int fd_;
};

double Now() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(char* const* argv, int out_fd, int err_fd) {
  int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) {
    ::_exit(126);
  }
  ::execvp(argv[0], argv);
  const char message[] = "corvane-bench-time: cannot execute the program\n";
  ssize_t ignored = ::write(2, message, sizeof message - 1);
  (void)ignored;
  ::_exit(127);
}

// Runs `command` once; fails unless it exits with status 0.
Sample RunOnce(const std::vector<std::string>& command, const std::string& stdout_path,
               const ErrorCapture& errors) {
  int out_fd = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out_fd < 0) Fail("cannot open " + stdout_path + ": " + std::strerror(errno));
  errors.Reset();
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const double start = Now();
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out_fd);
    Fail(std::string("fork failed: ") + std::strerror(errno));
  }
  if (pid == 0) ExecChild(argv.data(), out_fd, errors.Fd());
  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = ::wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  const double stop = Now();
  ::close(out_fd);
  if (waited < 0) Fail(std::string("wait4 failed: ") + std::strerror(errno));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    Fail(command[0] + " ended with " + how + "; its standard error:\n" + errors.Text());
  }
  return {stop - start, usage.ru_maxrss, usage.ru_minflt};
}

Sample RunCommand(const Command& command, const ErrorCapture& errors) {
  if (!command.prepare.empty()) {
    RunOnce({"/bin/sh", "-c", command.prepare}, "/dev/null", errors);
  }
  return RunOnce(command.words, command.stdout_path, errors);
}

template <typename T>
double Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1
             ? static_cast<double>(values[n / 2])
             : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

void Measure(const Options& options) {
  ErrorCapture errors;
  const std::size_t count = options.commands.size();
  for (int i = 0; i < options.warmup; ++i) {
    for (const Command& command : options.commands) RunCommand(command, errors);
  }
  std::vector<std::vector<double>> times(count);
  std::vector<long> max_rss(count, 0);
  std::vector<std::vector<long>> faults(count);
  for (int i = 0; i < options.runs; ++i) {
    for (std::size_t c = 0; c < count; ++c) {
      const Sample sample = RunCommand(options.commands[c], errors);
      times[c].push_back(sample.milliseconds);
      max_rss[c] = std::max(max_rss[c], sample.max_rss_kib);
      faults[c].push_back(sample.minor_faults);
    }
  }
  for (std::size_t c = 0; c < count; ++c) {
    const auto [fastest, slowest] = std::minmax_element(times[c].begin(), times[c].end());
    std::printf("median_ms=%.3f min_ms=%.3f max_ms=%.3f max_rss_kib=%ld minflt=%.0f runs=%d\n",
                Median(times[c]), *fastest, *slowest, max_rss[c], Median(faults[c]), options.runs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Measure(ParseOptions(argc, argv));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "corvane-bench-time: " << e.what() << "\n";
    return 2;
  }
}
