// An open voice archive: its file, held open for as long as the archive is in
// use, so that every byte is read from the file whose header was checked,
// whatever the path names meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "engine/archive/ArchiveLayout.h"
#include "engine/base/Fault.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace engine {

class Archive {
 public:
  // The archive at `path`, opened and its header checked: shorter than a
  // header, no "PCCS", or an EntryCount of 2^31 or more (beyond any progress
  // range) is NotConvertible; a path that names no readable regular file is
  // OpenError with the system's reason; a header that cannot be read is
  // ReadError. The file is closed again on a fault.
  static std::variant<Archive, Fault> Open(const std::string& path);
  // The same for a file already open, known by `path` in faults; it stays
  // the caller's, and must outlive the archive.
  static std::variant<Archive, Fault> Over(const std::string& path, platform::InputFile& file);

  const std::string& Path() const { return path_; }
  const ArchiveHeader& Header() const { return header_; }
  platform::InputFile& File() const { return *file_; }
  std::uint64_t FileSize() const { return file_->Size(); }
  // The open file, so that no output replaces it.
  std::optional<platform::FileIdentity> Identity() const { return file_->Identity(); }

 private:
  Archive(std::string path, platform::InputFile& file, ArchiveHeader header)
      : path_(std::move(path)), file_(&file), header_(header) {}

  std::string path_;
  std::unique_ptr<platform::InputFile> owned_;  // the file, when it is the archive's own
  platform::InputFile* file_;
  ArchiveHeader header_;
};

}  // namespace engine
