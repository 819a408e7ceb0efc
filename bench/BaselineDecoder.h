// The decoder as it was before the byte-pair tables: one table row per code,
// with the next row's offset as the only dependency chain. Kept here alone as
// the benchmarks' baseline; the engine does not use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/codec/AdpcmDecoder.h"

namespace bench {

// DecodeSamples' interface: 2 × count samples in the host's byte order.
void BaselineDecodeSamples(engine::DecoderState& state, const std::uint8_t* codes,
                           std::size_t count, std::int16_t* samples);

}  // namespace bench
