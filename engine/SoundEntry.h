// A sound entry: the data block of a directory record that begins "ACCS".
//
//   0   "ACCS"
//   4   42 bytes not interpreted
//   46  the fields of a WAV format chunk from its channel count on:
//       channels (u16), sample rate (u32), byte rate (u32), block align (u16),
//       bits per sample (u16), copied unchanged to the output's header
//   60  ADPCM code bytes to the end of the block, two samples each
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/ArchiveLayout.h"
#include "engine/ConversionHost.h"
#include "vcl/Files.h"

namespace engine {

inline constexpr std::array<std::uint8_t, 4> kSoundTag = {'A', 'C', 'C', 'S'};

bool IsSoundEntry(std::span<const std::uint8_t> block);

struct SoundHeader {
  static constexpr std::size_t kSize = 60;
  static constexpr std::size_t kFormatOffset = 46;

  std::uint16_t Channels = 0;
  std::uint32_t SampleRate = 0;
  std::uint32_t ByteRate = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;
};

// Nothing when the block is shorter than its 60-byte header.
std::optional<SoundHeader> ParseSoundHeader(std::span<const std::uint8_t> block);

// The largest code-byte count whose WAV sizes fit 32 bits: 4 × count + 36.
inline constexpr std::uint64_t kMaxCodeBytes = (0xFFFFFFFFull - 36) / 4;

enum class EntryResult {
  Written,     // the .wav file is complete and in place
  PassedOver,  // the entry is unusable; a message was shown, nothing written
  Fatal        // no output could be written; a message was shown and the
               // host must end the conversion (the process, with exit code 1)
};

// Writes the entry's WAV file into the host's OutputDir, named after the
// entry. `block` holds record.DataSize bytes and begins "ACCS".
// No output replaces `archive`, the archive being read, whatever path leads
// to it.
EntryResult ConvertEntry(ConversionHost& host, std::span<const std::uint8_t> block,
                         const DirectoryRecord& record,
                         const std::optional<vcl::FileIdentity>& archive = {});

// ConvertEntry in two halves, so that entries can be decoded and written on
// several threads and still appear, with their messages, in directory order.
// PrepareEntry touches no host and writes the file under its temporary
// name; FinishEntry, on the host's thread, moves it into place and shows
// the entry's message, if any.
struct PreparedEntry {
  EntryResult result = EntryResult::PassedOver;
  std::string notice;                     // shown by FinishEntry
  std::string reason;                     // the system's, after the notice
  std::unique_ptr<vcl::OutputFile> file;  // written, not yet in place
  std::string name;                       // the entry's stored name
  std::uint64_t size = 0;                 // bytes written
};
PreparedEntry PrepareEntry(const std::string& outputDir, std::span<const std::uint8_t> block,
                           const DirectoryRecord& record,
                           const std::optional<vcl::FileIdentity>& archive = {});
EntryResult FinishEntry(ConversionHost& host, PreparedEntry& entry);

}  // namespace engine
