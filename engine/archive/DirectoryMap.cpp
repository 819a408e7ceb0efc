#include "engine/archive/DirectoryMap.h"

#include <new>
#include <variant>

#include "engine/archive/ArchiveDirectory.h"

namespace engine {

std::optional<Fault> ReadDirectoryMap(ArchiveReader& archive, DirectoryMap& directory,
                                      const std::string& path) {
  const Fault noMemory{FaultCode::NoMemory, {}, {}};
  directory.Header = archive.Header();
  directory.Entries.clear();
  std::uint64_t position = ArchiveHeader::kSize;
  for (std::uint32_t index = 0; index < directory.Header.EntryCount; ++index) {
    auto next = NextEntry(archive, index, path);
    if (const Fault* fault = std::get_if<Fault>(&next)) return *fault;
    DirectoryEntry& read = std::get<DirectoryEntry>(next);
    MappedEntry entry;
    entry.Index = index;
    entry.RecordOffset = position;
    entry.Record = read.record;
    position += DirectoryRecord::kFixedSize + read.name.size();
    if (read.NameFits()) {
      DataBlock head;
      const ArchiveReader::BlockStatus block =
          archive.LoadBlock(entry.Record, head, SoundHeader::kSize);
      if (block == ArchiveReader::BlockStatus::ReadError) {
        return Fault{FaultCode::ReadError, path, {}};
      }
      if (block == ArchiveReader::BlockStatus::NoMemory) return noMemory;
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
    entry.RawName = std::move(read.name);
    try {
      directory.Entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      return noMemory;
    }
  }
  return std::nullopt;
}

}  // namespace engine
