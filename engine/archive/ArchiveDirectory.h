// An archive's directory as the walk, the listing and the progress count take
// it: opening the archive, then one entry after another, every status of the
// reader turned into an entry or a fault in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "engine/archive/ArchiveLayout.h"
#include "engine/archive/ArchiveReader.h"
#include "engine/base/Messages.h"

namespace engine {

// Opens the archive at `path`: nothing, or the fault by which it did not open
// (OpenError with the system's reason, or NotConvertible), naming the path.
std::optional<Fault> OpenArchive(ArchiveReader& archive, const std::string& path);

// One record of the directory.
struct DirectoryEntry {
  std::uint32_t index = 0;
  // The stored name (code page 932 bytes), all of it also when it is too long
  // for a record.
  std::string name;
  // The record with its data's place and size; it holds no name when the
  // name is too long for a record.
  DirectoryRecord record;

  // False for a name too long for a record: the entry is broken, and the
  // directory goes on after it.
  bool NameFits() const { return record.NameLength <= DirectoryRecord::kNameCapacity; }
};

// Reads the record at the directory position, which is that of entry
// `index`: the entry, or the fault that ends the directory (BrokenArchive when
// the directory ends inside the record, ReadError), naming `path`.
std::variant<DirectoryEntry, Fault> NextEntry(ArchiveReader& archive, std::uint32_t index,
                                              const std::string& path);

}  // namespace engine
