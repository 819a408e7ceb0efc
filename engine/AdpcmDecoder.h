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

// The two tables behind DecodeNibble, for code that has to predict the
// decoder exactly (the encoder): the step size at `stepIndex` (0..88), and
// the step index that `code` (0..15) leaves there, clamped to 0..88.
std::int32_t StepSize(std::int32_t stepIndex);
std::int32_t NextStepIndex(std::int32_t stepIndex, std::uint8_t code);

}  // namespace engine
