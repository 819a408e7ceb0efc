// What went wrong, as the engine reports it: a code and the facts the
// program showing it needs (the file, the entry, what was found and what
// was needed). The engine makes no text of it; the window and each command
// line do, each in its own words (messages/FaultText.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/WaveFormat.h"

namespace engine {

// An entry as a fault names it: its index in the directory and its name, the
// code page 932 bytes the entry is known by (cut at a NUL as the walk cuts
// it; all of the stored bytes of a name too long for a record).
struct EntryRef {
  std::uint32_t Index = 0;
  std::string Name;
  bool operator==(const EntryRef&) const = default;
};

enum class FaultCode {
  // A file that cannot be opened or created: the archive, an output file
  // (with Entry), a replacement or the new archive. Reason: the system's.
  OpenError,
  NotConvertible,  // File is no voice archive
  ReadError,       // File could not be read although it was open
  BrokenArchive,   // File's directory ends before its last record
  BrokenEntry,     // Entry's record or data is inconsistent
  EntryTooLarge,   // Entry's WAV file would not fit the 32-bit RIFF sizes
  WriteError,      // writing or closing the output (of Entry, or File) failed
  NoMemory,
  OutputFolderUnusable,  // File, the output folder, cannot be created or opened

  // Replacements for wav2pcs. File is the replacement's path.
  FolderUnreadable,   // File is a folder that cannot be listed
  FolderHoldsNoWave,  // File is a folder with no *.wav below it
  NoSuchEntry,        // Found: the index asked for; Needed: the entry count
  NotASound,          // Entry, asked for by index, is no sound
  MatchesNoEntry,     // Name: the output name no sound entry has
  MatchesSeveral,     // Others: the entries whose output is Name
  TwoFilesOneEntry,   // File and OtherFile both replace Entry
  NotWave,            // no RIFF/WAVE file at all
  OtherContainer,     // a sound file of another kind; Name: what it is ("an RF64 file")
  WaveTruncated,      // its RIFF size or a chunk reaches past the end of the file
  NoFormatChunk,
  BadFormatChunk,
  NoDataChunk,
  PartialSampleFrame,  // Found: data bytes; Needed: the sample frame's bytes
  WrongFormat,         // FoundFormat for Entry, which needs NeededFormat
  TooLong,             // Found samples for Entry's Needed, without --resize
  SharesBytes,         // Entry shares bytes with Others (none: the directory)
  Beyond32Bits,        // Entry's new block would lie past the 32-bit offsets
  OutputIsInput,       // File (the output) is OtherFile, an input
  // The new archive, read back, is not what was planned: an internal fault.
  // Entry, when set, is where it differs; Name says what differs.
  RewriteMismatch,
};

struct Fault {
  FaultCode Code = FaultCode::BrokenEntry;
  std::string File;  // UTF-8 path of the file concerned
  std::optional<EntryRef> Entry;
  std::string Reason;  // the system's reason, where there is one

  // Further facts, where the code has them (see FaultCode).
  std::string OtherFile;
  std::vector<EntryRef> Others;
  std::string Name;
  WaveFormat FoundFormat, NeededFormat;
  std::uint64_t Found = 0, Needed = 0;

  bool operator==(const Fault&) const = default;
};

// The few ways faults are made everywhere.
inline Fault FileFault(FaultCode code, std::string file, std::string reason = {}) {
  Fault fault;
  fault.Code = code;
  fault.File = std::move(file);
  fault.Reason = std::move(reason);
  return fault;
}
inline Fault EntryFault(FaultCode code, EntryRef entry, std::string reason = {}) {
  Fault fault;
  fault.Code = code;
  fault.Entry = std::move(entry);
  fault.Reason = std::move(reason);
  return fault;
}
inline Fault NoMemoryFault() { return FileFault(FaultCode::NoMemory, {}); }

}  // namespace engine
