// POSIX stop signals: SIGINT, SIGTERM and SIGHUP, through sigaction.
#include "platform/StopSignals.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "platform/Files.h"

namespace platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The moment within which a process that sends the same signal again is
// taken to repeat its one request: timeout(1) sends its signal to the
// program and then to the program's process group, and a program in that
// group receives both within microseconds.
constexpr std::int64_t kRepeatNanoseconds = 1'000'000'000;

// Set by the handler on whichever thread the signal lands, read by the
// others: atomics, and lock-free ones, the only kind a handler may touch.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Of the first signal, once `firstKnown` is set: the process that sent it
// (-1 for the kernel: a key typed at the terminal, a hangup) and when it
// came.
std::atomic<long> firstSender{-1};
std::atomic<std::int64_t> firstAt{0};
std::atomic<bool> firstKnown{false};
static_assert(std::atomic<long>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The sending process, or -1 when the kernel sent it. si_code is SI_USER,
// SI_QUEUE or SI_TKILL (all at most 0) for a signal a process sent.
long SenderOf(const siginfo_t* info) {
  return info && info->si_code <= 0 ? static_cast<long>(info->si_pid) : -1;
}

// Only async-signal-safe calls here: lock-free atomics, clock_gettime,
// unlinkat (inside RemoveTemporaryFilesNow), sigaction and raise. Two
// signals landing on two threads at once: exactly one of them is the first.
extern "C" void OnStopSignal(int signal, siginfo_t* info, void*) {
  const long sender = SenderOf(info);
  const std::int64_t at = Now();
  int none = 0;
  if (stopSignal.compare_exchange_strong(none, signal)) {
    firstSender.store(sender);
    firstAt.store(at);
    firstKnown.store(true);
    return;
  }
  // The first one's handler, on another thread, may not have noted it yet.
  for (long spin = 0; !firstKnown.load() && spin < 10'000'000; ++spin) {
  }
  // The same request again: the same signal from the same process within
  // the moment. Whatever the kernel sends again is a person's (a second
  // Ctrl-C), and ends the process.
  if (firstKnown.load() && sender >= 0 && signal == stopSignal.load() &&
      sender == firstSender.load() && at - firstAt.load() < kRepeatNanoseconds) {
    return;
  }
  RemoveTemporaryFilesNow();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Blocked while this handler runs: delivered, with its default action of
  // ending the process, as soon as it returns.
  raise(signal);
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_sigaction = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal.load(); }

bool StopTypedAtTerminal() {
  return stopSignal.load() == SIGINT && firstKnown.load() && firstSender.load() < 0;
}

}  // namespace platform
