// A program run on a pseudo-terminal: its stdout and stderr are a terminal,
// as a user's would be.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

// The program, `columns` wide. It may be held still (SIGSTOP) while the test
// takes in what it has drawn and resizes the terminal, so that every line
// read after a resize was drawn after the program learnt of it: the
// resize's SIGWINCH waits for SIGCONT (with one job the program has one
// thread, which takes it before going on).
class TerminalRun {
 public:
  TerminalRun(const char* program, std::vector<std::string> args, unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      args.insert(args.begin(), program);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Reads until `count` more lines have been drawn (carriage returns), or
  // the output ends; what was read.
  std::string ReadDraws(int count) {
    std::string text;
    char c;
    while (count > 0 && ::read(master_, &c, 1) == 1) {
      text += c;
      count -= c == '\r' ? 1 : 0;
    }
    return text;
  }

  // Reads until what was read ends with `text`, or the output ends; what
  // was read.
  std::string ReadUntil(const std::string& text) {
    std::string read;
    char c;
    while (!read.ends_with(text) && ::read(master_, &c, 1) == 1) read += c;
    return read;
  }

  // Resizes the terminal while the program is stopped; what it had drawn.
  std::string Resize(unsigned short columns) {
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    std::string text;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::kill(pid_, SIGCONT);
    return text;
  }

  // The rest of what the program writes, and its exit code.
  std::string ReadToEnd(int& exitCode) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    exitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
               : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                     : -1;
    return text;
  }

  // Stops the program as Ctrl-C does; then as ReadToEnd.
  std::string Interrupt(int& exitCode) {
    ::kill(pid_, SIGINT);
    return ReadToEnd(exitCode);
  }

  // Types the interrupt key, Ctrl-C: the terminal sends SIGINT to the
  // program, and then echoes "^C" where its cursor is (once the echo is
  // read, the signal has been sent).
  void TypeInterrupt() {
    const char key = '\x03';
    ::write(master_, &key, 1);
  }

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
};

// All that `program` writes on a terminal of `columns`, and its exit code.
inline std::string OnTerminal(const char* program, std::vector<std::string> args,
                              unsigned short columns, int& exitCode) {
  TerminalRun run(program, std::move(args), columns);
  return run.ReadToEnd(exitCode);
}

}  // namespace testing_support
