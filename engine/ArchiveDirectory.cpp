/*
 * Walks the directory records in file order and classifies each by whether its block can be loaded
 * and opens with a sound header. Record offsets are tallied here alongside the reader's sequential
 * calls, so the walk has to start at the first record. A failure returns at once and leaves the
 * entries gathered before it.
 */
#include "engine/ArchiveDirectory.h"

#include <new>

namespace engine {

DirectoryStatus ReadArchiveDirectory(ArchiveReader& archive, ArchiveDirectory& directory) {
  directory.Header = archive.Header();
  directory.Entries.clear();
  std::uint64_t position = ArchiveHeader::kSize;
  for (std::uint32_t index = 0; index < directory.Header.EntryCount; ++index) {
    DirectoryEntry entry;
    entry.Index = index;
    entry.RecordOffset = position;
    const ArchiveReader::RecordStatus status = archive.NextRecord(entry.Record, entry.RawName);
    if (status == ArchiveReader::RecordStatus::Truncated) return DirectoryStatus::Truncated;
    if (status == ArchiveReader::RecordStatus::ReadError) return DirectoryStatus::ReadError;
    // Added for a record of any remaining status, Ok or not, since the next record's offset
    // depends on it.
    position += DirectoryRecord::kFixedSize + entry.RawName.size();
    if (status == ArchiveReader::RecordStatus::Ok) {
      DataBlock head;
      const ArchiveReader::BlockStatus block =
          archive.LoadBlock(entry.Record, head, SoundHeader::kSize);
      if (block == ArchiveReader::BlockStatus::ReadError) return DirectoryStatus::ReadError;
      if (block == ArchiveReader::BlockStatus::NoMemory) return DirectoryStatus::NoMemory;
      if (block == ArchiveReader::BlockStatus::Ok) {
        entry.InFile = true;
        entry.Block = std::uint64_t{directory.Header.BaseOffset} + entry.Record.DataOffset;
        if (IsSoundEntry(head.View())) {
          if (auto format = ParseSoundHeader(head.View())) {
            entry.Sound = true;
            entry.Format = *format;
          }
        }
      }
    }
    // Entries without a usable block are kept too, so an entry's place in the vector equals its
    // Index.
    try {
      directory.Entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      return DirectoryStatus::NoMemory;
    }
  }
  return DirectoryStatus::Ok;
}

}  // namespace engine
