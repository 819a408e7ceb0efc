// The decoder as it was before the byte-pair tables: one table row per code,
// with the next row's offset as the only dependency chain. Kept here alone as
// the benchmarks' baseline; the engine does not use it.
#pragma once

#include <cstdint>

#include "engine/codec/AdpcmDecoder.h"

namespace bench {

void BaselineDecodeBytesFrom(engine::DecoderState& state, const std::uint8_t* codes,
                             std::uint8_t* samples, std::int32_t count);

}  // namespace bench
