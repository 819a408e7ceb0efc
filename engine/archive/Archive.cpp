#include "engine/archive/Archive.h"

#include <array>

namespace engine {

std::variant<Archive, Fault> Archive::Open(const std::string& path) {
  platform::Result<std::unique_ptr<platform::InputFile>> file = platform::OpenInputFile(path);
  if (!file) return FileFault(FaultCode::OpenError, path, file.Reason());
  std::variant<Archive, Fault> opened = Over(path, **file);
  if (auto* archive = std::get_if<Archive>(&opened)) archive->owned_ = file.Take();
  return opened;
}

std::variant<Archive, Fault> Archive::Over(const std::string& path, platform::InputFile& file) {
  std::array<std::uint8_t, ArchiveHeader::kSize> bytes{};
  std::optional<ArchiveHeader> header;
  if (file.Size() >= bytes.size()) {
    // A header that is there but cannot be read says nothing of the file.
    if (const platform::Status read = file.ReadAt(0, bytes.data(), bytes.size()); !read) {
      return FileFault(FaultCode::ReadError, path, read.Reason());
    }
    header = ParseArchiveHeader(bytes);
  }
  if (!header || !header->HasMagic() || header->EntryCount > 0x7FFFFFFFu) {
    return FileFault(FaultCode::NotConvertible, path);
  }
  return Archive(path, file, *header);
}

}  // namespace engine
