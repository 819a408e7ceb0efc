// The 44-byte header of a canonical RIFF/WAVE file with 16-bit PCM samples.
//
//   0 "RIFF"  4 data size + 36  8 "WAVE"  12 "fmt "  16 16  20 format tag 1
//   22 channels  24 sample rate  28 byte rate  32 block align  34 bits per sample
//   36 "data"  40 data size  44 samples
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/base/SampleFormat.h"

namespace engine {

struct WaveHeader {
  static constexpr std::size_t kSize = 44;
  static constexpr std::uint16_t kFormatPcm = 1;

  // The format tag is always PCM; the other fields are written as they
  // are, even when they do not describe 16-bit samples.
  static std::array<std::uint8_t, kSize> Build(const SampleFormat& format, std::uint32_t dataSize);
};

}  // namespace engine
