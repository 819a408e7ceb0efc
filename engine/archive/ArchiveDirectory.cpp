#include "engine/archive/ArchiveDirectory.h"

#include "platform/Files.h"

namespace engine {

std::optional<Fault> OpenArchive(ArchiveReader& archive, const std::string& path) {
  switch (archive.Open(path)) {
    case ArchiveReader::OpenStatus::Ok:
      return std::nullopt;
    case ArchiveReader::OpenStatus::CannotOpen:
      return Fault{FaultCode::OpenError, path, platform::LastFileError()};
    case ArchiveReader::OpenStatus::NotArchive:
    case ArchiveReader::OpenStatus::TooManyEntries:
      break;
  }
  return Fault{FaultCode::NotConvertible, path, {}};
}

std::variant<DirectoryEntry, Fault> NextEntry(ArchiveReader& archive, std::uint32_t index,
                                              const std::string& path) {
  DirectoryRecord record;
  std::string rawName;
  switch (archive.NextRecord(record, rawName)) {
    case ArchiveReader::RecordStatus::Ok:
      return DirectoryEntry{index, std::string(record.EntryName()), record};
    case ArchiveReader::RecordStatus::NameTooLong:
      return DirectoryEntry{index, std::move(rawName), record};
    case ArchiveReader::RecordStatus::Truncated:
      return Fault{FaultCode::BrokenArchive, path, {}};
    case ArchiveReader::RecordStatus::ReadError:
      break;
  }
  return Fault{FaultCode::ReadError, path, {}};
}

}  // namespace engine
