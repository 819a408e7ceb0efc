// Win32 stop requests: the console's control events, which arrive on a
// thread of their own.
#include "platform/StopSignals.h"

#include <windows.h>

#include <atomic>

#include "platform/Files.h"

namespace platform {
namespace {

// The C runtime's numbers for the signals these events stand for.
constexpr int kSigHup = 1;
constexpr int kSigInt = 2;
constexpr int kSigBreak = 21;

std::atomic<int> stopSignal{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = kSigInt;
      break;
    case CTRL_BREAK_EVENT:
      signal = kSigBreak;
      break;
    case CTRL_CLOSE_EVENT:
      signal = kSigHup;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  if (stopSignal.compare_exchange_strong(none, signal)) {
    if (event != CTRL_CLOSE_EVENT) return TRUE;
    // The system ends the process when this returns, with an exit code of
    // its own, and five seconds after the event whatever happens: give the
    // entries in flight four of them (the run usually ends first, with its
    // own exit), then end it here, as a second event would.
    Sleep(4000);
  }
  RemoveTemporaryFilesNow();
  ExitProcess(static_cast<UINT>(128 + signal));
  return TRUE;
}

}  // namespace

void InstallStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int StopSignal() { return stopSignal.load(); }

// The console echoes nothing of Ctrl-C into a program's output.
bool StopTypedAtTerminal() { return false; }

}  // namespace platform
