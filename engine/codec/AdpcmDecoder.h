// 4-bit IMA ADPCM with exact eighths: the difference keeps its fraction
// (step × (2m + 1) / 8) and only the new sample is truncated toward zero.
// Its samples therefore differ from the common integer IMA decoders.
#pragma once

#include <cstdint>

namespace engine {

// Decodes one 4-bit code. `stepIndex` (0..88) is read and updated; `predictor`
// is the previous sample. Returns the new sample, within -32768..32767.
std::int32_t DecodeNibble(std::int32_t& stepIndex, std::int32_t predictor, std::uint8_t code);

// Decodes `count` code bytes, low nibble first, from the start state (step
// index 0, predictor 0) into 2 × count little-endian 16-bit samples, that is
// 4 × count bytes at `samples`. A count of 0 or less writes nothing.
void DecodeBytes(const std::uint8_t* codes, std::uint8_t* samples, std::int32_t count);

// The decoder's state between two codes.
struct DecoderState {
  std::int32_t stepIndex = 0;  // 0..88
  std::int32_t predictor = 0;  // the previous sample
};

// DecodeBytes from any state, which it leaves as the last code left it. The
// same samples as DecodeNibble code by code, by table, a code byte at a time:
// one lookup per byte gives the step index after both of its codes. The
// program calls it only through DecodeBytes; it is declared here for the
// tests, which check it from every state, and for the benchmarks.
void DecodeBytesFrom(DecoderState& state, const std::uint8_t* codes, std::uint8_t* samples,
                     std::int32_t count);

namespace adpcm_tables {

// The standard IMA ADPCM step sizes (IMA Digital Audio Focus and Technical
// Working Groups, "Recommended Practices for Enhancing Digital Audio
// Compatibility in Multimedia Systems", 1992).
inline constexpr std::int32_t kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The standard IMA step-index adjustment, by magnitude (the sign bit plays no part).
inline constexpr std::int32_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace adpcm_tables

// The two tables behind DecodeNibble, constexpr so that the decoder's own
// tables, the encoder's and the benchmarks' are all built from this one
// place: the step size at `stepIndex` (0..88), and the step index that `code`
// (0..15) leaves there, clamped to 0..88.
constexpr std::int32_t StepSize(std::int32_t stepIndex) {
  return adpcm_tables::kStepSizes[stepIndex];
}

// Plain comparisons rather than std::clamp: the decoder's tables call this
// 45,000 times at compile time, and clang bounds the steps of that.
constexpr std::int32_t NextStepIndex(std::int32_t stepIndex, std::uint8_t code) {
  const std::int32_t next = stepIndex + adpcm_tables::kIndexAdjust[code & 7];
  return next < 0 ? 0 : next > 88 ? 88 : next;
}

}  // namespace engine
