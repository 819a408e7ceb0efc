// 4-bit IMA ADPCM with exact eighths: the difference keeps its fraction
// (step × (2m + 1) / 8) and only the new sample is truncated toward zero.
// Its samples therefore differ from the common integer IMA decoders.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace engine {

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

inline constexpr std::int32_t kMinSample = -32768;
inline constexpr std::int32_t kMaxSample = 32767;
inline constexpr std::int32_t kMaxStepIndex = 88;

// The decoder's whole rule, in the one place that the decoder's tables, the
// encoder's search and DecodeNibble all take it from: the step size at
// `stepIndex` (0..88), the step index that `code` (0..15) leaves there, and
// the sample it gives after `predictor`.
constexpr std::int32_t StepSize(std::int32_t stepIndex) {
  return adpcm_tables::kStepSizes[stepIndex];
}

// Plain comparisons rather than std::clamp: the decoder's tables call this
// thousands of times at compile time, and clang bounds the steps of that.
constexpr std::int32_t NextStepIndex(std::int32_t stepIndex, std::uint8_t code) {
  const std::int32_t next = stepIndex + adpcm_tables::kIndexAdjust[code & 7];
  return next < 0 ? 0 : next > kMaxStepIndex ? kMaxStepIndex : next;
}

// The new sample before its clamp: in eighths the sum is exact,
// 8p ± step × (2m + 1), and integer division truncates toward zero, which is
// the rounding of the floating-point form. Any predictor whose eighths fit
// 32 bits works, not only a sample: the tables use that to read off the
// rounding.
constexpr std::int32_t UnclampedSample(std::int32_t stepIndex, std::int32_t predictor,
                                       std::uint8_t code) {
  const std::int32_t difference8 = StepSize(stepIndex) * (2 * (code & 7) + 1);
  const std::int32_t sum8 = (code & 8) ? 8 * predictor - difference8 : 8 * predictor + difference8;
  return sum8 / 8;
}

constexpr std::int32_t ClampSample(std::int32_t sample) {
  return sample < kMinSample ? kMinSample : sample > kMaxSample ? kMaxSample : sample;
}

constexpr std::int32_t NextSample(std::int32_t stepIndex, std::int32_t predictor,
                                  std::uint8_t code) {
  return ClampSample(UnclampedSample(stepIndex, predictor, code));
}

// Decodes one 4-bit code. `stepIndex` (0..88) is read and updated; `predictor`
// is the previous sample. Returns the new sample, within -32768..32767.
std::int32_t DecodeNibble(std::int32_t& stepIndex, std::int32_t predictor, std::uint8_t code);

// The decoder's state between two codes.
struct DecoderState {
  std::int32_t stepIndex = 0;  // 0..88
  std::int32_t predictor = 0;  // the previous sample
};

// Decodes `count` code bytes, low nibble first, from `state` into 2 × count
// samples in the host's byte order, and leaves `state` as the last code left
// it. The same samples as DecodeNibble code by code.
void DecodeSamples(DecoderState& state, const std::uint8_t* codes, std::size_t count,
                   std::int16_t* samples);

// Turns `count` samples in the host's byte order into little-endian ones, in
// place: nothing to do on a little-endian host.
inline void SamplesToLittleEndian(std::int16_t* samples, std::size_t count) {
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::uint16_t>(samples[i]);
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value << 8 | value >> 8));
    }
  } else {
    static_cast<void>(samples);
    static_cast<void>(count);
  }
}

// Decodes `count` code bytes, low nibble first, from the start state (step
// index 0, predictor 0) into 2 × count little-endian 16-bit samples, that is
// 4 × count bytes at `samples`. A count of 0 or less writes nothing.
void DecodeBytes(const std::uint8_t* codes, std::uint8_t* samples, std::int32_t count);

}  // namespace engine
