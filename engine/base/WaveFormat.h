// What a stream of PCM samples is, as a WAV file's "fmt " chunk states it:
// read from replacement files, named in faults about them, and asked of
// them by the entries they replace.
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

struct WaveFormat {
  static constexpr std::uint16_t kTagPcm = 1;
  static constexpr std::uint16_t kTagFloat = 3;
  static constexpr std::uint16_t kTagExtensible = 0xFFFE;

  std::uint16_t FormatTag = 0;  // as stored
  bool Pcm = false;             // tag 1, or extensible with the PCM sub-format
  // Of an extensible format, the tag its sub-format stands for (a GUID
  // whose first two bytes are a format tag, the rest the standard suffix);
  // 0 for any other GUID.
  std::uint16_t SubFormatTag = 0;
  std::uint16_t Channels = 0;
  std::uint32_t SampleRate = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;

  bool IsPcm16() const { return Pcm && BitsPerSample == 16; }
  bool operator==(const WaveFormat&) const = default;
};

// How long `samples` (of all channels together) last; nothing when there is
// no rate to tell it by, which each program words in its own way.
inline std::optional<double> SoundSeconds(std::uint64_t samples, unsigned channels,
                                          std::uint32_t rate) {
  if (channels == 0 || rate == 0) return std::nullopt;
  return static_cast<double>(samples) / channels / rate;
}

}  // namespace engine
