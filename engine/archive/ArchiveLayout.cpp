#include "engine/archive/ArchiveLayout.h"

#include <algorithm>
#include <cstring>

#include "engine/base/ByteReader.h"

namespace engine {

std::optional<ArchiveHeader> ParseArchiveHeader(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  ArchiveHeader header;
  if (!in.ReadBytes(header.Magic.data(), 4) || !in.ReadBytes(header.Reserved.data(), 4) ||
      !in.ReadU32(header.EntryCount) || !in.ReadU32(header.BaseOffset)) {
    return std::nullopt;
  }
  return header;
}

std::string_view DirectoryRecord::EntryName() const {
  const std::size_t length = std::min<std::size_t>(NameLength, kNameCapacity);
  std::string_view stored(Name.data(), length);
  return stored.substr(0, stored.find('\0'));
}

RecordParse ParseDirectoryRecord(std::span<const std::uint8_t> bytes, DirectoryRecord& record,
                                 std::size_t& recordSize) {
  ByteReader in(bytes);
  std::uint8_t nameLength = 0;
  record.NameLength = 0;
  if (!in.ReadU8(nameLength) || !in.ReadBytes(record.Reserved.data(), 4)) {
    return RecordParse::Truncated;
  }
  const std::size_t nameAt = in.Position();
  if (!in.Skip(nameLength) || !in.ReadU32(record.DataOffset) || !in.ReadU32(record.DataSize)) {
    return RecordParse::Truncated;
  }
  recordSize = in.Position();
  record.NameLength = nameLength;
  record.Name.fill('\0');
  if (nameLength > DirectoryRecord::kNameCapacity) return RecordParse::NameTooLong;
  std::memcpy(record.Name.data(), bytes.data() + nameAt, nameLength);
  return RecordParse::Ok;
}

}  // namespace engine
