// The replacement WAV files: their faults as the rewrite reports them, and
// their samples read again when their blocks are encoded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Fault.h"
#include "engine/codec/WaveReader.h"
#include "engine/rewrite/RewritePlan.h"
#include "platform/Files.h"

namespace engine {

// The fault for a WAV file that ReadWaveLayout refused.
Fault WaveFault(WaveStatus status, const std::string& path, const WaveLayout& layout);

// A replacement's samples, read a piece at a time as its block is encoded.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // `into.size()` samples from the `first`-th on.
  virtual WaveStatus Read(std::uint64_t first, std::span<std::int16_t> into) = 0;
};

// A replacement's file opened again when its block's encoding starts, its
// layout read again too: ReadError when the file changed since it was
// checked, and then before any sample is read.
WaveStatus OpenReplacementSamples(std::unique_ptr<platform::InputFile> file,
                                  const Replacement& replacement,
                                  std::unique_ptr<SampleSource>& source);

}  // namespace engine
