// The engine's fixed texts (UTF-8). Those that end in a line feed are followed
// by the archive path or the entry name.
#pragma once

namespace engine::messages {

inline constexpr char kOpenError[] = "ファイルオープンエラー！\n";
inline constexpr char kNotConvertible[] = "このファイルは変換できません！\n";
inline constexpr char kNoMemory[] = "メモリ確保できません！";
// The archive could not be read although it was open.
inline constexpr char kReadError[] = "ファイル読み込みエラー！\n";
// The directory ends before its last record: the walk cannot go on.
inline constexpr char kBrokenArchive[] = "ファイルが壊れています！\n";
// An entry's record or data is inconsistent: the entry is passed over.
inline constexpr char kBrokenEntry[] = "データが壊れています！\n";
// A sound entry whose WAV file would not fit the 32-bit RIFF sizes.
inline constexpr char kEntryTooLarge[] = "データが大きすぎます！\n";
// Writing or closing an output file failed.
inline constexpr char kWriteError[] = "ファイル書き込みエラー！\n";

}  // namespace engine::messages
