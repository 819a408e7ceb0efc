// What the command-line tools share: their exit codes and closing lines.
#pragma once

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStopped = 130;

inline constexpr char kStopped[] = "変換中止しました。";
inline constexpr char kFinished[] = "変換終了しました。";

}  // namespace cli
