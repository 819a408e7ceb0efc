// The requests to end a console program, turned into a request to stop.
#pragma once

namespace platform {

// Makes the signals that ask a program to end (SIGINT, SIGTERM and SIGHUP; on
// Windows Ctrl-C, Ctrl-Break and the console's close event) request a stop
// instead. A second one removes every temporary output file
// (RemoveTemporaryFilesNow) and ends the process at once.
void InstallStopSignals();

// The number of the first such signal, 0 while none came. On Windows: 2
// (SIGINT) for Ctrl-C, 21 (SIGBREAK) for Ctrl-Break, 1 (SIGHUP) for the
// console's close event.
int StopSignal();

}  // namespace platform
