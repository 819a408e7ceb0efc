// Reading a voice archive: its header, its directory one record at a time,
// and each record's data block, with every size and position checked against
// the file before anything is allocated or read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/archive/ArchiveLayout.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace engine {

// One entry's data: a heap block of exactly DataSize bytes.
struct DataBlock {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  std::span<const std::uint8_t> View() const { return {bytes.get(), size}; }
};

class ArchiveReader {
 public:
  enum class OpenStatus {
    Ok,
    CannotOpen,     // no readable regular file at that path
    NotArchive,     // shorter than a header, or the header does not begin "PCCS"
    TooManyEntries  // an EntryCount of 2^31 or more, beyond any progress range
  };
  enum class RecordStatus {
    Ok,
    NameTooLong,  // a name longer than a record may hold; the walk can go on
    Truncated,    // the directory ends inside this record
    ReadError
  };
  enum class BlockStatus {
    Ok,
    OutsideFile,  // the data lies (partly) past the end of the file, or its
                  // position does not fit 32 bits
    NoMemory,
    ReadError
  };

  // Opens the archive and checks its header. On any status but Ok the file
  // is closed again before this returns.
  OpenStatus Open(const std::string& path);
  const ArchiveHeader& Header() const { return header_; }

  // Reads the record at the directory position and moves past it.
  RecordStatus NextRecord(DirectoryRecord& record, std::string& rawName);

  // Reads the record's data into a fresh block: all DataSize bytes, or only
  // the first `limit` of them. The whole extent is checked either way.
  // Safe to call from several threads at once.
  BlockStatus LoadBlock(const DirectoryRecord& record, DataBlock& block,
                        std::size_t limit = SIZE_MAX) const;

  // The open archive file, so that no output replaces it.
  std::optional<platform::FileIdentity> Identity() const {
    return file_ ? file_->Identity() : std::nullopt;
  }
  // The open archive file itself, so that its bytes are read from the file
  // whose directory was read; nullptr when none is open.
  platform::InputFile* File() { return file_.get(); }
  // The open archive's length in bytes.
  std::uint64_t FileSize() const { return file_ ? file_->Size() : 0; }

  void Close() { file_.reset(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  ArchiveHeader header_;
  std::uint64_t directoryPosition_ = ArchiveHeader::kSize;
};

}  // namespace engine
