// The requests to end a console program, turned into a request to stop.
#pragma once

namespace platform {

// Makes the signals that ask a program to end (SIGINT, SIGTERM and SIGHUP; on
// Windows Ctrl-C, Ctrl-Break and the console's close event) request a stop
// instead. A second request removes every temporary output file
// (RemoveTemporaryFilesNow) and ends the process at once. On POSIX one
// request may come twice: the same signal sent again by the same process
// within a second (timeout(1) sends it to the program and then to its
// process group) is the first one again; a signal the kernel sends (a key
// typed at the terminal) never is.
void InstallStopSignals();

// The number of the first such signal, 0 while none came. On Windows: 2
// (SIGINT) for Ctrl-C, 21 (SIGBREAK) for Ctrl-Break, 1 (SIGHUP) for the
// console's close event.
int StopSignal();

// Whether the stop came from the interrupt key typed at the terminal, which
// the terminal may have echoed ("^C") where its cursor was.
bool StopTypedAtTerminal();

}  // namespace platform
