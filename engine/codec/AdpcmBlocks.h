// The decoder's fast path, block by block: DecodeSamples' implementation,
// declared apart for the tests, which prove each path equal to DecodeNibble,
// and for the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/codec/AdpcmDecoder.h"

namespace engine::adpcm_blocks {

// Code bytes a block: 256 samples. A block is decoded without the sample
// clamps and redone with them when one of its samples crossed a bound.
inline constexpr std::size_t kBlockBytes = 128;

// How the step-table positions of a block's samples are found and how its
// unclamped samples are checked and stored: one sample at a time, or with
// SSE2 eight at a time (x86 only).
enum class Path { kPortable, kSse2 };

// Whether this build and processor can run `path`.
bool Available(Path path);

// The fastest path available.
Path Fastest();

// DecodeSamples along `path`, which must be available.
void Decode(Path path, DecoderState& state, const std::uint8_t* codes, std::size_t count,
            std::int16_t* samples);

}  // namespace engine::adpcm_blocks
