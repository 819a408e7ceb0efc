// POSIX stop signals: SIGINT, SIGTERM and SIGHUP, through sigaction.
#include "platform/StopSignals.h"

#include <signal.h>

#include <atomic>

#include "platform/Files.h"

namespace platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set by the handler on whichever thread the signal lands, read by the
// others: an atomic, and a lock-free one, the only kind a handler may touch.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls here: lock-free atomics, unlinkat (inside
// RemoveTemporaryFilesNow), sigaction and raise. Two signals landing on two
// threads at once: exactly one of them is the first.
extern "C" void OnStopSignal(int signal) {
  int none = 0;
  if (stopSignal.compare_exchange_strong(none, signal)) return;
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
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal.load(); }

}  // namespace platform
