// A voice archive's directory as a whole, for the tools that rewrite it:
// every record with where it lies in the file, and for each sound entry its
// format. Read entry by entry as the walk reads them (ArchiveDirectory.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveReader.h"
#include "engine/base/Messages.h"
#include "engine/extract/SoundEntry.h"

namespace engine {

struct MappedEntry {
  std::uint32_t Index = 0;
  std::uint64_t RecordOffset = 0;  // where the record starts in the file
  DirectoryRecord Record;
  std::string RawName;      // the stored name bytes, also when too long
  bool InFile = false;      // the record is whole and its block lies inside the file
  bool Sound = false;       // such a block that begins "ACCS" and holds its header
  SoundHeader Format;       // for sounds
  std::uint64_t Block = 0;  // BaseOffset + DataOffset, where InFile

  // The entry's code bytes: DataSize less the 60-byte header, for sounds.
  std::uint64_t CodeBytes() const { return Record.DataSize - SoundHeader::kSize; }
  std::uint64_t Samples() const { return 2 * CodeBytes(); }
};

struct DirectoryMap {
  ArchiveHeader Header;
  std::vector<MappedEntry> Entries;
};

// Reads every record of an opened archive; an entry whose block cannot be
// used (too long a name, data outside the file) is listed, but not as a sound.
// Nothing, or the fault that ended the directory (BrokenArchive, ReadError,
// naming `path`) or NoMemory.
std::optional<Fault> ReadDirectoryMap(ArchiveReader& archive, DirectoryMap& directory,
                                      const std::string& path);

}  // namespace engine
