// The voice archive's container format: a 16-byte header, then the directory
// of variable-length records; every record points at its entry's data.
//
//   header   0  "PCCS"   4  reserved   8  EntryCount (u32)   12  BaseOffset (u32)
//   record   0  NameLength (u8)   1  reserved (4)   5  Name (NameLength bytes)
//            5+n  DataOffset (u32, from BaseOffset)   9+n  DataSize (u32)
//
// All integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct ArchiveHeader {
  static constexpr std::size_t kSize = 16;
  static constexpr std::array<std::uint8_t, 4> kMagic = {'P', 'C', 'C', 'S'};

  std::array<std::uint8_t, 4> Magic{};
  std::array<std::uint8_t, 4> Reserved{};
  std::uint32_t EntryCount = 0;
  std::uint32_t BaseOffset = 0;

  bool HasMagic() const { return Magic == kMagic; }
};

// Nothing when fewer than 16 bytes are given.
std::optional<ArchiveHeader> ParseArchiveHeader(std::span<const std::uint8_t> bytes);

struct DirectoryRecord {
  static constexpr std::size_t kFixedSize = 13;     // everything but the name
  static constexpr std::size_t kNameOffset = 5;     // where the name begins
  static constexpr std::size_t kNameCapacity = 32;  // the longest name a record may hold
  static constexpr std::size_t kMaxSize = kFixedSize + 255;

  std::uint32_t NameLength = 0;
  std::array<std::uint8_t, 4> Reserved{};
  std::array<char, kNameCapacity> Name{};
  std::uint32_t DataOffset = 0;
  std::uint32_t DataSize = 0;

  // The first NameLength bytes of Name, ending early at a NUL byte. Only
  // for a name that fits: a longer one is not held here (see NameTooLong).
  std::string_view EntryName() const;
};

enum class RecordParse {
  Ok,
  Truncated,   // the bytes end inside the record
  NameTooLong  // a whole record whose name does not fit Name: Name stays empty
};

// Reads one record from the start of `bytes`; `recordSize` receives
// 13 + NameLength unless Truncated. The stored name is bytes[5, 5 + NameLength).
RecordParse ParseDirectoryRecord(std::span<const std::uint8_t> bytes, DirectoryRecord& record,
                                 std::size_t& recordSize);

}  // namespace engine
