#include "engine/archive/ArchiveIndex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace engine {

std::string_view IndexedEntry::Name() const {
  if (HowBroken != Breakage::NameTooLong) return Record.EntryName();
  const std::span<const std::uint8_t> stored = StoredName();
  return {reinterpret_cast<const char*>(stored.data()), stored.size()};
}

namespace {

// The directory's bytes, read ahead in large pieces: records are small and
// back to back, and one read for each would cost a system call apiece.
class DirectoryWindow {
 public:
  explicit DirectoryWindow(const Archive& archive) : archive_(archive) {}

  // The bytes from `position` on, at least one whole record's worth where
  // the file has that many; the failure of a read.
  platform::Status At(std::uint64_t position, std::span<const std::uint8_t>& bytes) {
    const std::uint64_t fileSize = archive_.FileSize();
    const std::uint64_t end = start_ + filled_;
    const std::uint64_t available = fileSize > position ? fileSize - position : 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(DirectoryRecord::kMaxSize, available);
    if (position < start_ || position + wanted > end) {
      const std::size_t length =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), available));
      if (length > 0) {
        if (platform::Status read = archive_.File().ReadAt(position, buffer_.data(), length); !read)
          return read;
      }
      start_ = position;
      filled_ = length;
    }
    const auto from = static_cast<std::size_t>(position - start_);
    bytes = std::span<const std::uint8_t>(buffer_.data() + from, filled_ - from);
    return {};
  }

 private:
  const Archive& archive_;
  std::array<std::uint8_t, 64 * 1024> buffer_{};
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

// What the entry is, from its record and the head of its data; the failure
// of the read of its head.
platform::Status Classify(const Archive& archive, RecordParse parsed, IndexedEntry& entry) {
  if (parsed == RecordParse::NameTooLong) {
    entry.Kind = EntryKind::Broken;
    entry.HowBroken = Breakage::NameTooLong;
    return {};
  }
  const std::uint64_t fileSize = archive.FileSize();
  const std::uint64_t position = entry.BlockPosition;
  if (position > 0xFFFFFFFFu || position > fileSize ||
      entry.Record.DataSize > fileSize - position) {
    entry.Kind = EntryKind::Broken;
    entry.HowBroken = Breakage::DataOutsideFile;
    return {};
  }
  std::array<std::uint8_t, kSoundHeaderSize> head{};
  const std::size_t length = std::min<std::size_t>(entry.Record.DataSize, head.size());
  // An entry's one read while the index is made: whether it is a sound, and
  // its format, lie in the head of its data, which the directory does not
  // hold; the walk reads the head no more.
  if (length > 0) {
    if (platform::Status read = archive.File().ReadAt(position, head.data(), length); !read)
      return read;
  }
  const std::span<const std::uint8_t> bytes(head.data(), length);
  if (!IsSoundEntry(bytes)) {
    entry.Kind = EntryKind::Other;
  } else if (const std::optional<SampleFormat> format = ParseSoundHeader(bytes)) {
    entry.Kind = EntryKind::Sound;
    entry.Format = *format;
  } else {
    entry.Kind = EntryKind::Broken;
    entry.HowBroken = Breakage::HeaderCut;
  }
  return {};
}

}  // namespace

std::optional<Fault> ScanDirectory(const Archive& archive,
                                   const std::function<bool(const IndexedEntry&)>& each) {
  DirectoryWindow window(archive);
  const ArchiveHeader& header = archive.Header();
  std::uint64_t position = ArchiveHeader::kSize;
  for (std::uint32_t index = 0; index < header.EntryCount; ++index) {
    std::span<const std::uint8_t> bytes;
    if (platform::Status read = window.At(position, bytes); !read) {
      return FileFault(FaultCode::ReadError, archive.Path(), read.Reason());
    }
    IndexedEntry entry;
    entry.Index = index;
    entry.RecordOffset = position;
    std::size_t recordSize = 0;
    const RecordParse parsed = ParseDirectoryRecord(bytes, entry.Record, recordSize);
    if (parsed == RecordParse::Truncated) {
      return FileFault(FaultCode::BrokenArchive, archive.Path());
    }
    entry.Stored = bytes.first(recordSize);
    entry.BlockPosition = std::uint64_t{header.BaseOffset} + entry.Record.DataOffset;
    if (platform::Status read = Classify(archive, parsed, entry); !read) {
      return FileFault(FaultCode::ReadError, archive.Path(), read.Reason());
    }
    if (!each(entry)) break;
    position += recordSize;
  }
  return std::nullopt;
}

ArchiveIndex ArchiveIndex::Read(const Archive& archive) {
  ArchiveIndex index;
  index.header_ = archive.Header();
  try {
    index.directoryFault_ = ScanDirectory(archive, [&](const IndexedEntry& entry) {
      index.stored_.insert(index.stored_.end(), entry.Stored.begin(), entry.Stored.end());
      index.entries_.push_back(entry);
      return true;
    });
  } catch (const std::bad_alloc&) {
    index.entries_.clear();
    index.entries_.shrink_to_fit();
    index.stored_.clear();
    index.stored_.shrink_to_fit();
    index.directoryFault_ = NoMemoryFault();
  }
  // The records are back to back from the end of the header.
  for (IndexedEntry& entry : index.entries_) {
    entry.Stored = std::span<const std::uint8_t>(index.stored_)
                       .subspan(static_cast<std::size_t>(entry.RecordOffset - ArchiveHeader::kSize),
                                entry.Stored.size());
  }
  return index;
}

ArchiveIndex ArchiveIndex::Of(const ArchiveHeader& header, std::vector<IndexedEntry> entries) {
  ArchiveIndex index;
  index.header_ = header;
  index.entries_ = std::move(entries);
  for (IndexedEntry& entry : index.entries_) entry.Stored = {};
  return index;
}

}  // namespace engine
