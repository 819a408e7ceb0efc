// What the command-line tools share: their exit codes and closing lines. A
// stop exits with 128 + the signal's number (TerminalHost::StoppedExitStatus).
#pragma once

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline constexpr char kStopped[] = "変換中止しました。";
inline constexpr char kFinished[] = "変換終了しました。";

}  // namespace cli
