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

  bool operator==(const SoundHeader&) const = default;
};

// Nothing when the block is shorter than its 60-byte header.
std::optional<SoundHeader> ParseSoundHeader(std::span<const std::uint8_t> block);

// The largest code-byte count whose WAV sizes fit 32 bits: 4 × count + 36.
inline constexpr std::uint64_t kMaxCodeBytes = (0xFFFFFFFFull - 36) / 4;

}  // namespace engine
