// Reading a RIFF/WAVE file's 16-bit PCM samples. Chunks are walked with the
// bounds-checked reader: unknown chunks (LIST, fact, ...) are skipped, an odd
// chunk size is followed by its pad byte, and every size is checked against
// the file before anything is allocated.
//
// A writer that cannot seek back (ffmpeg into a pipe) leaves the RIFF size
// and the data size as it wrote them before the samples: 0xFFFFFFFF, or 0
// for some. Such a "streamed" file is read with its data running to the end
// of the file; any other size that reaches past the end is still a truncated
// file.
//
//   0 "RIFF"  4 size of the rest  8 "WAVE"  12 chunks: id (4), size (u32), data
//   "fmt "  0 format tag  2 channels  4 sample rate  8 byte rate  12 block align
//           14 bits per sample; for WAVE_FORMAT_EXTENSIBLE (0xFFFE) also
//           16 extra size (>= 22)  18 valid bits  20 channel mask  24 sub-format GUID
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/WaveFormat.h"
#include "platform/Files.h"

namespace engine {

// Where a WAV file's samples are, once its chunks have been walked.
struct WaveLayout {
  WaveFormat Format;
  std::uint64_t DataOffset = 0;
  std::uint64_t DataSize = 0;  // bytes; a streamed file's may pass 32 bits
  // For WaveStatus::OtherContainer, what the file is: "an RF64 file".
  const char* Container = nullptr;
};

enum class WaveStatus {
  Ok,
  NotWave,         // no "RIFF" ... "WAVE" at the start, and no container known
  OtherContainer,  // a sound file of another kind (RF64, BW64, AIFF, FLAC, ...)
  Truncated,       // the RIFF size or a chunk reaches past the end of the file
  NoFormat,        // no "fmt " chunk before the end
  BadFormat,       // a "fmt " chunk too short for its tag, a second one, or 16-bit
                   // PCM whose block align is not two bytes per channel
  NoData,          // no "data" chunk
  PartialSample,   // a data size that is not a whole number of sample frames
  ReadError,
  NoMemory
};

// Walks the chunks; the format is reported as it is, whatever it is.
WaveStatus ReadWaveLayout(platform::InputFile& file, WaveLayout& layout);

// The interleaved samples of a 16-bit PCM layout from ReadWaveLayout.
WaveStatus ReadWaveSamples(platform::InputFile& file, const WaveLayout& layout,
                           std::vector<std::int16_t>& samples);

// `into.size()` of them from the `first`-th on, which must lie in the data.
WaveStatus ReadWaveSamplesAt(platform::InputFile& file, const WaveLayout& layout,
                             std::uint64_t first, std::span<std::int16_t> into);

}  // namespace engine
