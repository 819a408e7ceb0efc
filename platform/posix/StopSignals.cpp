// POSIX stop signals: SIGINT, SIGTERM and SIGHUP, through sigaction.
#include "platform/StopSignals.h"

#include <signal.h>

#include <csignal>

#include "platform/Files.h"

namespace platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stopSignal = 0;

// Only async-signal-safe calls here: unlinkat (inside
// RemoveTemporaryFilesNow), sigaction and raise.
extern "C" void OnStopSignal(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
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
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal; }

}  // namespace platform
