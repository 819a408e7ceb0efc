#include "engine/archive/Archive.h"

#include <algorithm>
#include <array>
#include <new>

namespace engine {

std::variant<Archive, Fault> Archive::Open(const std::string& path) {
  std::unique_ptr<platform::InputFile> file = platform::OpenInputFile(path);
  if (!file) return FileFault(FaultCode::OpenError, path, platform::LastFileError());
  std::variant<Archive, Fault> opened = Over(path, *file);
  if (auto* archive = std::get_if<Archive>(&opened)) archive->owned_ = std::move(file);
  return opened;
}

std::variant<Archive, Fault> Archive::Over(const std::string& path, platform::InputFile& file) {
  std::array<std::uint8_t, ArchiveHeader::kSize> bytes{};
  std::optional<ArchiveHeader> header;
  if (file.Size() >= bytes.size() && file.ReadAt(0, bytes.data(), bytes.size())) {
    header = ParseArchiveHeader(bytes);
  }
  if (!header || !header->HasMagic() || header->EntryCount > 0x7FFFFFFFu) {
    return FileFault(FaultCode::NotConvertible, path);
  }
  return Archive(path, file, *header);
}

Archive::BlockStatus Archive::LoadBlock(std::uint64_t position, std::uint64_t size,
                                        DataBlock& block, std::size_t limit) const {
  const std::uint64_t wanted = std::min<std::uint64_t>(size, limit);
  if (wanted > SIZE_MAX) return BlockStatus::NoMemory;
  block.Size = static_cast<std::size_t>(wanted);
  block.Bytes.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(block.Size, 1)]);
  if (!block.Bytes) return BlockStatus::NoMemory;
  if (block.Size > 0 && !file_->ReadAt(position, block.Bytes.get(), block.Size)) {
    return BlockStatus::ReadError;
  }
  return BlockStatus::Ok;
}

}  // namespace engine
