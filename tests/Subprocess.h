// Runs a program and collects its exit code and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exitCode = -1;  // 128 + signal number when killed by a signal
  int signal = 0;     // the signal that ended it, 0 when it exited
  std::string out;
  std::string err;
  long maxRssKb = 0;   // the program's peak resident memory
  double seconds = 0;  // wall-clock time until it ended
  bool timedOut = false;
};

struct ProcessOptions {
  std::optional<rlim_t> addressSpaceLimit;
  // Also the default stack of every thread: one larger than the address
  // space left makes every thread's creation fail.
  std::optional<rlim_t> stackLimit;
  // Called repeatedly while the program runs, with its pid, until it returns true.
  std::function<bool(pid_t)> whileRunning;
  // Killed after this long (0: no limit).
  double timeoutSeconds = 0;
  // A file that takes the program's stdout instead of a pipe ("/dev/full").
  std::optional<std::string> stdoutFile;
  // The pipe of stdout closed by its reader after this many bytes, as
  // `| head -c N` does.
  std::optional<std::size_t> closeStdoutAfter;
  // stderr a pipe whose reader is gone before the program starts.
  bool stderrReaderGone = false;
  // The program leads a process group of its own (its pid is the group's),
  // as a shell's job does.
  bool ownProcessGroup = false;
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                const ProcessOptions& options = {}) {
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    if (options.ownProcessGroup) ::setpgid(0, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (options.stderrReaderGone) {
      int gone[2];
      if (::pipe(gone) == 0) {
        ::close(gone[0]);
        ::dup2(gone[1], 2);
      }
    }
    if (options.stdoutFile) {
      ::dup2(::open(options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    if (options.addressSpaceLimit) {
      rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.stackLimit) {
      rlimit limit{*options.stackLimit, *options.stackLimit};
      ::setrlimit(RLIMIT_STACK, &limit);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // Both sides, so that the group exists whichever runs first.
  if (options.ownProcessGroup) ::setpgid(pid, pid);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ProcessResult result;
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  bool hookDone = !options.whileRunning;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (!hookDone) hookDone = options.whileRunning(pid);
    if (options.timeoutSeconds > 0 && !result.timedOut && elapsed() > options.timeoutSeconds) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
    }
    const bool polling = !hookDone || options.timeoutSeconds > 0;
    if (::poll(fds, 2, polling ? 10 : -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      std::string& text = i == 0 ? result.out : result.err;
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      if (i == 0 && n > 0 && options.closeStdoutAfter && text.size() >= *options.closeStdoutAfter) {
        text.resize(*options.closeStdoutAfter);
        n = 0;
      }
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.seconds = elapsed();
  result.maxRssKb = usage.ru_maxrss;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

// A line of /proc/PID/status that begins with `key`, without the key.
inline std::string ProcStatus(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  return {};
}

// Whether the process has put in its own handler for `signal`. Until it has,
// the signal ends it as the default does, however soon after the start: a
// test that means to reach the handler waits for this, never for a time.
inline bool Catches(pid_t pid, int signal) {
  std::uint64_t mask = 0;
  std::istringstream(ProcStatus(pid, "SigCgt:")) >> std::hex >> mask;
  return (mask >> (signal - 1)) & 1u;
}

}  // namespace testing_support
