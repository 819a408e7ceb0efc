// The replacement WAV files: their faults as the rewrite reports them, and
// their samples read again when their blocks are encoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Fault.h"
#include "engine/codec/WaveReader.h"
#include "engine/rewrite/RewritePlan.h"
#include "platform/Files.h"

namespace engine {

// The fault for a WAV file that ReadWaveLayout refused.
Fault WaveFault(WaveStatus status, const std::string& path, const WaveLayout& layout);

// A replacement's samples read again from its file, whose layout is read
// again too: ReadError when the file changed since it was checked, and then
// before any sample is read.
WaveStatus ReadReplacementSamples(platform::InputFile& file, const Replacement& replacement,
                                  std::vector<std::int16_t>& samples);

}  // namespace engine
