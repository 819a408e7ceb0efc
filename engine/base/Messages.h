// The texts that the window and pcs2wav show (UTF-8), and the faults that the
// engine passes up instead of text: each notice is built by NoticeText alone.
#pragma once

#include <string>
#include <string_view>

namespace engine {

namespace messages {

// Each of these ends in a line feed and is followed by its subject: the
// archive path or the entry name.
inline constexpr char kOpenError[] = "ファイルオープンエラー！\n";
inline constexpr char kNotConvertible[] = "このファイルは変換できません！\n";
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
// The one notice without a subject.
inline constexpr char kNoMemory[] = "メモリ確保できません！";

// How a run ends, as the window and pcs2wav say it.
inline constexpr char kStopped[] = "変換中止しました。";
inline constexpr char kFinished[] = "変換終了しました。";

}  // namespace messages

enum class FaultCode {
  OpenError,       // the archive or an output file could not be opened
  NotConvertible,  // no voice archive
  ReadError,
  BrokenArchive,
  BrokenEntry,
  EntryTooLarge,
  WriteError,
  NoMemory
};

struct Fault {
  FaultCode code = FaultCode::BrokenEntry;
  // The archive path, or the entry name as ReadableName shows it; none for
  // NoMemory.
  std::string subject;
  // The system's reason, shown after the notice by hosts that show it;
  // empty when there is none.
  std::string reason;

  bool operator==(const Fault&) const = default;
};

// A fault about the entry with this stored name (code page 932 bytes).
Fault EntryFault(FaultCode code, std::string_view cp932Name);

// The notice for a fault: its fixed text, then its subject.
std::string NoticeText(const Fault& fault);

class ConversionHost;
// Shows the fault's notice, then its reason where it has one.
void ShowFault(ConversionHost& host, const Fault& fault);

}  // namespace engine
