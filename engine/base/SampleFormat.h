// What a stream of PCM samples is, in the fields of a WAV file's format
// chunk from its channel count on: a sound entry's header holds them, and
// its output's header copies them unchanged; a replacement's format chunk
// states them (WaveFormat, with its tag).
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

struct SampleFormat {
  std::uint16_t Channels = 0;
  std::uint32_t SampleRate = 0;
  std::uint32_t ByteRate = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;

  bool operator==(const SampleFormat&) const = default;
};

// How long `samples` (of all channels together) last; nothing when there is
// no rate to tell it by, which each program words in its own way.
inline std::optional<double> Seconds(std::uint64_t samples, const SampleFormat& format) {
  if (format.Channels == 0 || format.SampleRate == 0) return std::nullopt;
  return static_cast<double>(samples) / format.Channels / format.SampleRate;
}

}  // namespace engine
