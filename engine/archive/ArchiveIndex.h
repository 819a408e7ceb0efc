// The archive's directory as every tool takes it: each record with where it
// lies in the file, all of its stored bytes, and what its entry is. This is
// the one place that reads records and the one place that classifies them;
// the walk, the listing, the progress count and the rewrite all use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveLayout.h"
#include "engine/archive/SoundLayout.h"
#include "engine/base/Fault.h"

namespace engine {

enum class EntryKind : std::uint8_t {
  Sound,  // the data begins "ACCS" and holds the 60-byte sound header
  Other,  // data that is no sound: passed over without a word
  Broken  // unusable, for the reason in HowBroken
};

enum class Breakage : std::uint8_t {
  None,
  NameTooLong,      // the name is longer than a record's 32 bytes
  DataOutsideFile,  // the data lies (partly) past the end of the file, or
                    // at a position that does not fit 32 bits
  HeaderCut,        // it begins "ACCS" but is shorter than the sound header
};

struct IndexedEntry {
  std::uint32_t Index = 0;
  std::uint64_t RecordOffset = 0;        // where the record starts in the file
  std::span<const std::uint8_t> Stored;  // the record's bytes: 13 + NameLength
  DirectoryRecord Record;                // as read from them
  EntryKind Kind = EntryKind::Other;
  Breakage HowBroken = Breakage::None;
  std::uint64_t BlockPosition = 0;  // BaseOffset + DataOffset
  SampleFormat Format;              // of a sound, copied to its WAV file unchanged

  bool IsSound() const { return Kind == EntryKind::Sound; }
  // The name's bytes as stored, NULs and all.
  std::span<const std::uint8_t> StoredName() const {
    return Stored.subspan(DirectoryRecord::kNameOffset, Record.NameLength);
  }
  // The entry's name (code page 932): the stored name up to its first NUL,
  // as the record holds it; a name too long for a record is all of its
  // stored bytes.
  std::string_view Name() const;
  EntryRef Ref() const { return {Index, std::string(Name())}; }
  // Where the record's DataOffset and DataSize lie in the file: its last
  // eight bytes, wherever the name ends.
  std::uint64_t DataFieldsOffset() const { return RecordOffset + Stored.size() - 8; }
  // Of a sound: its code bytes, and the samples they give.
  std::uint64_t CodeBytes() const { return Record.DataSize - kSoundHeaderSize; }
  std::uint64_t Samples() const { return 2 * CodeBytes(); }
  // How long a sound lasts; nothing for other entries and a sound without a
  // rate.
  std::optional<double> Seconds() const {
    if (!IsSound()) return std::nullopt;
    return engine::Seconds(Samples(), Format);
  }
};

// Reads the directory of `archive` record by record, in file order, with
// large reads, and classifies each entry from its record and the head of its
// data. `each` is called with every entry as soon as it is known (its Stored
// bytes last as long as the call) and ends the scan by returning false.
// Returns the fault that ended the directory before its EntryCount records:
// BrokenArchive when it runs out, ReadError, both naming the archive.
std::optional<Fault> ScanDirectory(const Archive& archive,
                                   const std::function<bool(const IndexedEntry&)>& each);

// The whole directory, read once.
class ArchiveIndex {
 public:
  // A directory too large for memory ends with NoMemory.
  static ArchiveIndex Read(const Archive& archive);
  // An index of entries known otherwise, without their stored bytes: for the
  // tests of archives larger than any file they could write.
  static ArchiveIndex Of(const ArchiveHeader& header, std::vector<IndexedEntry> entries);

  ArchiveIndex(ArchiveIndex&&) = default;
  ArchiveIndex& operator=(ArchiveIndex&&) = default;
  ArchiveIndex(const ArchiveIndex&) = delete;  // its entries point into its own bytes
  ArchiveIndex& operator=(const ArchiveIndex&) = delete;

  const ArchiveHeader& Header() const { return header_; }
  // Every entry read, in directory order; entry i has Index i.
  std::span<const IndexedEntry> Entries() const { return entries_; }
  // The fault that ended the directory early, if any.
  const std::optional<Fault>& DirectoryFault() const { return directoryFault_; }
  // The bytes of the directory as stored, from the first record's first byte
  // to the last one's last (offset ArchiveHeader::kSize in the file).
  std::span<const std::uint8_t> DirectoryBytes() const { return stored_; }

 private:
  ArchiveIndex() = default;

  ArchiveHeader header_;
  std::vector<IndexedEntry> entries_;
  std::vector<std::uint8_t> stored_;
  std::optional<Fault> directoryFault_;
};

}  // namespace engine
