// The one place where the engine's faults become text: the Japanese notices
// that the window and both command lines show (UTF-8), and wav2pcs's
// explanations of why a replacement cannot be used.
#pragma once

#include <string>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"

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

// How a run ends, as the window and the command lines say it.
inline constexpr char kStopped[] = "変換中止しました。";
inline constexpr char kFinished[] = "変換終了しました。";

// Whether the fault is one of the notices above (the others are wav2pcs's
// own, in ProblemText).
bool IsNotice(const engine::Fault& fault);

// The notice for a fault: its fixed text, then its subject, the entry's name
// as ReadableName shows it when the fault is about an entry, else the file.
std::string NoticeText(const engine::Fault& fault);

// Whether the notice's subject is its file rather than an entry: a program
// that names the archive before each message about one of its entries knows
// by this that the message names it already.
bool NoticeNamesItsFile(const engine::Fault& fault);

// What wav2pcs says of a fault that is no notice, in one or more lines
// without a final line feed; a conversion command, where one helps, is the
// command line's to add (it depends on the system's shell).
std::string ProblemText(const engine::Fault& fault);

// The fault in English, for the library's callers: wav2pcs's explanation
// (ProblemText), or the English counterpart of a notice, followed by ": "
// and the system's reason where there is one.
std::string EnglishText(const engine::Fault& fault);

// Why an entry is broken, in a few words: "the name is longer than a
// record's 32 bytes". Empty for Breakage::None.
std::string BreakageText(engine::Breakage breakage);

// The format described for a person: "16-bit PCM, 22050 Hz, mono".
std::string DescribeWaveFormat(const engine::WaveFormat& format);

// An entry for a person: entry 3 'voice\a003'.
std::string EntryText(const engine::EntryRef& entry);

}  // namespace messages
