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

#include "engine/base/SampleFormat.h"

namespace engine {

inline constexpr std::array<std::uint8_t, 4> kSoundTag = {'A', 'C', 'C', 'S'};

bool IsSoundEntry(std::span<const std::uint8_t> block);

inline constexpr std::size_t kSoundHeaderSize = 60;
inline constexpr std::size_t kSoundFormatOffset = 46;

// The sound's format fields; nothing when the block is shorter than its
// 60-byte header.
std::optional<SampleFormat> ParseSoundHeader(std::span<const std::uint8_t> block);

// The largest code-byte count whose WAV sizes fit 32 bits: 4 × count + 36.
inline constexpr std::uint64_t kMaxCodeBytes = (0xFFFFFFFFull - 36) / 4;
// Whether a WAV file can hold the samples of `codeBytes` code bytes.
inline bool FitsWaveFile(std::uint64_t codeBytes) { return codeBytes <= kMaxCodeBytes; }

}  // namespace engine
