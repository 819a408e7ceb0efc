// Reading a RIFF/WAVE file's 16-bit PCM samples. Chunks are walked with the
// bounds-checked reader: unknown chunks (LIST, fact, ...) are skipped, an odd
// chunk size is followed by its pad byte, and every size is checked against
// the file before anything is allocated.
//
//   0 "RIFF"  4 size of the rest  8 "WAVE"  12 chunks: id (4), size (u32), data
//   "fmt "  0 format tag  2 channels  4 sample rate  8 byte rate  12 block align
//           14 bits per sample; for WAVE_FORMAT_EXTENSIBLE (0xFFFE) also
//           16 extra size (>= 22)  18 valid bits  20 channel mask  24 sub-format GUID
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/WaveFormat.h"
#include "platform/Files.h"

namespace engine {

// Where a WAV file's samples are, once its chunks have been walked.
struct WaveLayout {
  WaveFormat Format;
  std::uint64_t DataOffset = 0;
  std::uint32_t DataSize = 0;  // bytes
};

enum class WaveStatus {
  Ok,
  NotWave,        // no "RIFF" ... "WAVE" at the start
  Truncated,      // the RIFF size or a chunk reaches past the end of the file
  NoFormat,       // no "fmt " chunk before the end
  BadFormat,      // a "fmt " chunk too short for its tag, a second one, or 16-bit
                  // PCM whose block align is not two bytes per channel
  NoData,         // no "data" chunk
  PartialSample,  // a data size that is not a whole number of sample frames
  ReadError,
  NoMemory
};

// Walks the chunks; the format is reported as it is, whatever it is.
WaveStatus ReadWaveLayout(platform::InputFile& file, WaveLayout& layout);

// The interleaved samples of a 16-bit PCM layout from ReadWaveLayout.
WaveStatus ReadWaveSamples(platform::InputFile& file, const WaveLayout& layout,
                           std::vector<std::int16_t>& samples);

}  // namespace engine
