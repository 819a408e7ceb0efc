// What a WAV file's "fmt " chunk states: read from replacement files, named
// in faults about them, and asked of them by the entries they replace.
#pragma once

#include <cstdint>

#include "engine/base/SampleFormat.h"

namespace engine {

struct WaveFormat : SampleFormat {
  static constexpr std::uint16_t kTagPcm = 1;
  static constexpr std::uint16_t kTagFloat = 3;
  static constexpr std::uint16_t kTagExtensible = 0xFFFE;

  std::uint16_t FormatTag = 0;  // as stored
  bool Pcm = false;             // tag 1, or extensible with the PCM sub-format
  // Of an extensible format, the tag its sub-format stands for (a GUID
  // whose first two bytes are a format tag, the rest the standard suffix);
  // 0 for any other GUID.
  std::uint16_t SubFormatTag = 0;

  bool IsPcm16() const { return Pcm && BitsPerSample == 16; }
  bool operator==(const WaveFormat&) const = default;
};

}  // namespace engine
