#include "engine/archive/ArchiveReader.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/Files.h"

namespace engine {

ArchiveReader::OpenStatus ArchiveReader::Open(const std::string& path) {
  file_ = platform::OpenInputFile(path);
  if (!file_) return OpenStatus::CannotOpen;
  std::array<std::uint8_t, ArchiveHeader::kSize> bytes{};
  std::optional<ArchiveHeader> header;
  if (file_->Size() >= bytes.size() && file_->ReadAt(0, bytes.data(), bytes.size())) {
    header = ParseArchiveHeader(bytes);
  }
  if (!header || !header->HasMagic()) {
    Close();
    return OpenStatus::NotArchive;
  }
  if (header->EntryCount > 0x7FFFFFFFu) {
    Close();
    return OpenStatus::TooManyEntries;
  }
  header_ = *header;
  directoryPosition_ = ArchiveHeader::kSize;
  return OpenStatus::Ok;
}

ArchiveReader::RecordStatus ArchiveReader::NextRecord(DirectoryRecord& record,
                                                      std::string& rawName) {
  // One read covers the longest possible record, cut at the end of the file.
  std::array<std::uint8_t, DirectoryRecord::kMaxSize> bytes{};
  const std::uint64_t size = file_->Size();
  const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(
      bytes.size(), size > directoryPosition_ ? size - directoryPosition_ : 0));
  if (available > 0 && !file_->ReadAt(directoryPosition_, bytes.data(), available)) {
    return RecordStatus::ReadError;
  }
  std::size_t recordSize = 0;
  RecordParse parsed =
      ParseDirectoryRecord(std::span(bytes.data(), available), record, rawName, recordSize);
  if (parsed == RecordParse::Truncated) return RecordStatus::Truncated;
  directoryPosition_ += recordSize;
  return parsed == RecordParse::NameTooLong ? RecordStatus::NameTooLong : RecordStatus::Ok;
}

ArchiveReader::BlockStatus ArchiveReader::LoadBlock(const DirectoryRecord& record, DataBlock& block,
                                                    std::size_t limit) const {
  const std::uint64_t position =
      std::uint64_t{header_.BaseOffset} + std::uint64_t{record.DataOffset};
  if (position > 0xFFFFFFFFu || position > file_->Size() ||
      record.DataSize > file_->Size() - position) {
    return BlockStatus::OutsideFile;
  }
  block.size = std::min<std::size_t>(record.DataSize, limit);
  block.bytes.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(block.size, 1)]);
  if (!block.bytes) return BlockStatus::NoMemory;
  if (block.size > 0 && !file_->ReadAt(position, block.bytes.get(), block.size)) {
    return BlockStatus::ReadError;
  }
  return BlockStatus::Ok;
}

}  // namespace engine
