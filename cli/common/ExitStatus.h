// What the command-line tools share: their exit codes (the closing lines
// are messages::kStopped and kFinished).
#pragma once

#include "platform/StopSignals.h"

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// A reader of stdout or stderr went away: what a shell shows for a process
// that SIGPIPE ended (128 + 13), on every system.
inline constexpr int kExitPipeClosed = 141;

// A stop: 128 + the signal's number, what a shell shows for a process that
// the signal ended.
inline int StoppedExitStatus() { return 128 + platform::StopSignal(); }

}  // namespace cli
