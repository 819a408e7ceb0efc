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
#include <optional>
#include <span>
#include <string>

#include "engine/archive/ArchiveLayout.h"
#include "engine/extract/ConversionHost.h"
#include "engine/extract/EntryOutcome.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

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

// An entry's outcome once the host has been told of it.
enum class EntryResult {
  Written,     // the .wav file is complete and in place
  Untouched,   // not chosen, or no sound: nothing was written or shown
  PassedOver,  // the entry is unusable; a message was shown, nothing written
  Failed,      // the archive could not be read on; a message was shown
  Fatal        // no output could be written; a message was shown and the
               // host must end the conversion (the process, with exit code 1)
};

// Writes the entry's WAV file into the host's OutputDir, named after the
// entry. `block` holds record.DataSize bytes and begins "ACCS".
// No output replaces `archive`, the archive being read, whatever path leads
// to it.
EntryResult ConvertEntry(ConversionHost& host, std::span<const std::uint8_t> block,
                         const DirectoryRecord& record,
                         const std::optional<platform::FileIdentity>& archive = {});

// ConvertEntry in two halves, so that entries can be decoded and written on
// several threads and still appear, with their messages, in directory order.
// PrepareEntry touches no host and writes the file under its temporary
// name (Written), or finds it cannot (PassedOver, Fatal); FinishEntry, on
// the host's thread, moves a written file into place and shows the
// outcome's message, if any, for every kind of outcome.
EntryOutcome PrepareEntry(const std::string& outputDir, std::span<const std::uint8_t> block,
                          const DirectoryRecord& record,
                          const std::optional<platform::FileIdentity>& archive = {});
EntryResult FinishEntry(ConversionHost& host, EntryOutcome& outcome);

}  // namespace engine
