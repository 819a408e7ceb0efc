#include "platform/Console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/ConsolePrimitives.h"

namespace platform {
namespace {

int Descriptor(Stream stream) { return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO; }

// Counted by the SIGWINCH handler, on whichever thread it lands.
std::atomic<unsigned> resizes{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
std::atomic<bool> watching{false};

extern "C" void OnResize(int) { resizes.fetch_add(1); }

int AskColumns(Stream stream) {
  winsize size{};
  if (::ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

StreamFailure FailureOf(int error) { return {error == EPIPE, std::strerror(error)}; }

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsTerminal(Stream stream) { return ::isatty(Descriptor(stream)) == 1; }

bool EchoesControlKeys(Stream stream) {
  termios modes{};
  return ::tcgetattr(Descriptor(stream), &modes) == 0 && (modes.c_lflag & ECHO) &&
         (modes.c_lflag & ECHOCTL);
}

int TerminalColumns(Stream stream) {
  if (!watching.load()) return AskColumns(stream);
  // Asked again only after a resize, and never from the handler itself.
  struct Known {
    bool asked = false;
    unsigned resizes = 0;
    int columns = 0;
  };
  static Known known[2];
  Known& mine = known[stream == Stream::Out ? 0 : 1];
  const unsigned now = resizes.load();
  if (!mine.asked || mine.resizes != now) {
    mine = {true, now, AskColumns(stream)};
  }
  return mine.columns;
}

void WatchTerminalSize() {
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  // Restarted, so that no read or write anywhere sees EINTR for a resize.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGWINCH, &action, nullptr) == 0) watching.store(true);
}

void PrepareStandardStreams() { ::signal(SIGPIPE, SIG_IGN); }

void UseBinaryOutput() {}

namespace console {

std::optional<StreamFailure> WriteAll(Stream stream, std::string_view bytes, bool) {
  const int fd = Descriptor(stream);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailureOf(errno);
    if (n == 0) return FailureOf(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

std::optional<StreamFailure> Close(Stream stream) {
  // Linux closes the descriptor even when close is interrupted.
  if (::close(Descriptor(stream)) != 0 && errno != EINTR) return FailureOf(errno);
  return std::nullopt;
}

}  // namespace console
}  // namespace platform
