// What the command-line tools share: their exit codes (the closing lines
// are messages::kStopped and kFinished). A stop exits with 128 + the
// signal's number (platform::StopSignal).
#pragma once

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// A reader of stdout or stderr went away: what a shell shows for a process
// that SIGPIPE ended (128 + 13), on every system.
inline constexpr int kExitPipeClosed = 141;

}  // namespace cli
